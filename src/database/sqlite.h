#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "database/session_store.h"
#include "database/sqlite_db.h"
#include "utils/time.h"

namespace lumivane {

// The table app_sessions and the store's indexes, for every connection of the system.
namespace schema {
inline constexpr std::string_view kTable = "app_sessions";
inline constexpr std::string_view kCreateTable = "CREATE TABLE IF NOT EXISTS app_sessions ("
                                                 "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                 "app_name TEXT NOT NULL, "
                                                 "window_title TEXT, "
                                                 "start_time TEXT NOT NULL, "
                                                 "end_time TEXT, "
                                                 "duration_seconds INTEGER CHECK "
                                                 "(duration_seconds IS NULL OR duration_seconds >= 0), "
                                                 "last_heartbeat_time TEXT)";
inline constexpr std::string_view kTableInfo = "PRAGMA table_info(app_sessions)";
inline constexpr std::string_view kAddHeartbeatColumn = "ALTER TABLE app_sessions ADD COLUMN last_heartbeat_time TEXT";
inline constexpr std::string_view kCreateSingleOpenIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_app_sessions_single_open ON app_sessions((1)) WHERE end_time IS NULL";
inline constexpr std::string_view kCreateTimesIndex =
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_times ON app_sessions(start_time, end_time)";
inline constexpr std::string_view kCreateAppNameIndex =
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_app_name ON app_sessions(app_name)";

inline constexpr std::string_view kInsertOpen =
    "INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
    "last_heartbeat_time) VALUES (?, ?, ?, NULL, NULL, ?)";
inline constexpr std::string_view kUpdateHeartbeat = "UPDATE app_sessions SET last_heartbeat_time = ? WHERE id = ?";
inline constexpr std::string_view kUpdateEnd =
    "UPDATE app_sessions SET end_time = ?, duration_seconds = ?, last_heartbeat_time = ? WHERE id = ?";
inline constexpr std::string_view kSelectOpen =
    "SELECT id, app_name, start_time, last_heartbeat_time FROM app_sessions WHERE end_time IS NULL";
inline constexpr std::string_view kAnyOpen = "SELECT 1 FROM app_sessions WHERE end_time IS NULL LIMIT 1";

inline constexpr const char* kBackupFolder = "backups";
inline constexpr const char* kBackupFile = "lumivane_auto_backup.db";
} // namespace schema

inline constexpr const char* kSessionAlreadyActiveMessage = "A tracker session is already active in the database";

// The daemon's write side of the session database.
class SQLiteSessionStore : public SessionStore {
public:
    // Write-ahead log with synchronous=NORMAL keeps the daemon's all-day heartbeats cheap on
    // disk; Rollback keeps SQLite's default journal (only for comparing the two).
    enum class Journal { WriteAheadLog, Rollback };

    // Creates the file's folder and opens the connection (busy time-out 5 seconds). An empty
    // path throws std::invalid_argument.
    explicit SQLiteSessionStore(const std::filesystem::path& database_path, Journal journal = Journal::WriteAheadLog);
    ~SQLiteSessionStore() override;
    SQLiteSessionStore(const SQLiteSessionStore&) = delete;
    SQLiteSessionStore& operator=(const SQLiteSessionStore&) = delete;

    const std::filesystem::path& database_path() const { return m_path; }
    std::filesystem::path backup_path() const;

    // Schema, migration, indexes and the rolling backup. A file that is not an SQLite
    // database fails here with SQLite's own message, before anything is written.
    void initialize();

    std::int64_t start_session(std::string_view app_name, std::string_view window_title,
                               std::string_view start_time) override;
    bool record_heartbeat(std::int64_t session_id, std::string_view heartbeat_time) override;
    bool end_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration) override;

    // Closes every open row at its last heartbeat (its start when it has none, `closed_at`
    // when even that cannot be read) in one transaction; returns how many there were.
    int recover_open_sessions(const DateTime& closed_at);
    bool active_session_exists();

    void close();

private:
    void migrate();
    void create_single_open_index();
    void refresh_backup();
    void require_open() const;
    // Statements are prepared on first use and reused after that.
    sqlite::Statement& prepared(sqlite::Statement& statement, std::string_view sql);

    std::filesystem::path m_path;
    Journal m_journal;
    sqlite::Connection m_db;
    sqlite::Statement m_insert;
    sqlite::Statement m_heartbeat;
    sqlite::Statement m_end;
    // An older version could leave several open rows, on which the unique index cannot be
    // built; it is built as soon as recovery has closed them.
    bool m_single_open_index_pending = false;
};

} // namespace lumivane

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "database/session_store.h"
#include "database/sqlite_db.h"
#include "utils/file_identity.h"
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
// The page size of a file the store creates. Every commit appends each page it changes to the
// write-ahead log whole, so smaller pages mean fewer bytes per heartbeat and per change of
// window: at 2,048 bytes about half of what SQLite's 4,096 cost. A file keeps the page size it
// was made with (in write-ahead mode for good), so an existing file keeps its own.
inline constexpr int kNewFilePageSize = 2048;
inline constexpr std::string_view kTableInfo = "PRAGMA table_info(app_sessions)";
inline constexpr std::string_view kAddHeartbeatColumn = "ALTER TABLE app_sessions ADD COLUMN last_heartbeat_time TEXT";
inline constexpr std::string_view kCreateSingleOpenIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_app_sessions_single_open ON app_sessions((1)) WHERE end_time IS NULL";
inline constexpr std::string_view kCreateTimesIndex =
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_times ON app_sessions(start_time, end_time)";
inline constexpr std::string_view kCreateAppNameIndex =
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_app_name ON app_sessions(app_name)";
inline constexpr std::string_view kSingleOpenIndex = "idx_app_sessions_single_open";
// The dashboard's own read indexes, which hold no entry of the open row, so that a change of
// window writes none of their pages: the stored durations, which bound its range queries,
// and the rows whose stored duration does not bound their times (never the daemon's; the
// index stays empty). The dashboard finds the open row through the single-open index.
inline constexpr std::string_view kCreateDurationIndex = "CREATE INDEX IF NOT EXISTS idx_app_sessions_duration "
                                                         "ON app_sessions(duration_seconds) "
                                                         "WHERE duration_seconds IS NOT NULL";
// A row is bounded by its stored duration when both its times are time stamps in the storage
// form and it lasts at most its duration and a second and a half, or when it is open with such
// a start; any other row (a damaged or hand-edited one) is unbounded. The dashboard reads each
// row's times itself; this test may call a row unbounded that it would not, never the other
// way round: SQLite reads the times of a closed row only when their digits, fields and ranges
// are valid (the day of the month checked against its month here), and an open row's start
// that passes this test but not the dashboard's reading is dropped by both.
inline constexpr std::string_view kUnboundedRows =
    "NOT IFNULL("
    "length(start_time) IN (20, 27) AND substr(start_time, 11, 1) = 'T' AND substr(start_time, -1) = 'Z' "
    "AND (length(start_time) = 20 OR substr(start_time, 20, 1) = '.') AND substr(start_time, 1, 4) <> '0000' "
    "AND substr(start_time, 12, 2) < '24' "
    "AND date(julianday(substr(start_time, 1, 10))) IS substr(start_time, 1, 10) "
    "AND (end_time IS NULL OR ("
    "length(end_time) IN (20, 27) AND substr(end_time, 11, 1) = 'T' AND substr(end_time, -1) = 'Z' "
    "AND (length(end_time) = 20 OR substr(end_time, 20, 1) = '.') AND substr(end_time, 1, 4) <> '0000' "
    "AND substr(end_time, 12, 2) < '24' "
    "AND date(julianday(substr(end_time, 1, 10))) IS substr(end_time, 1, 10) "
    "AND duration_seconds IS NOT NULL "
    "AND (julianday(end_time) - julianday(start_time)) * 86400.0 <= duration_seconds + 1.5)), 0)";
inline constexpr std::string_view kUnboundedIndex = "idx_app_sessions_unbounded";
inline std::string create_unbounded_index() {
    return "CREATE INDEX IF NOT EXISTS " + std::string(kUnboundedIndex) + " ON app_sessions(start_time) WHERE " +
           std::string(kUnboundedRows);
}
// Earlier versions of the dashboard made an index of the open row, a duration index over
// every row (the open row's NULL included), both of which wrote pages at every change of
// window, and an index of the rows with an end but no duration, which the unbounded rows hold.
inline constexpr std::string_view kEarlierOpenIndex = "idx_app_sessions_open";
inline constexpr std::string_view kDurationIndex = "idx_app_sessions_duration";
inline constexpr std::string_view kEarlierNoDurationIndex = "idx_app_sessions_no_duration";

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

    // Whether initialize() refreshes the rolling backup.
    enum class Backup { Refresh, Keep };

    // What look_after_files() found and did.
    struct FileCheck {
        enum class Outcome {
            Unchanged,
            // The write-ahead log had been deleted or replaced: what it held went into the
            // database file, which was then opened again. The open row is still there.
            LogRestored,
            // The database file had been moved, replaced or deleted: what this connection held
            // is in `recovery_copy`, and the database now at the path (a new one when none was
            // there) is open. A session open in memory has no row in it.
            DatabaseReplaced,
        };
        Outcome outcome = Outcome::Unchanged;
        std::filesystem::path recovery_copy;
        int recovered = 0; // rows left open in the database now at the path, closed
    };

    // Creates the file's folder and opens the connection (busy time-out 5 seconds). An empty
    // path throws std::invalid_argument; every other failure names the file and the reason.
    explicit SQLiteSessionStore(const std::filesystem::path& database_path, Journal journal = Journal::WriteAheadLog);
    ~SQLiteSessionStore() override;
    SQLiteSessionStore(const SQLiteSessionStore&) = delete;
    SQLiteSessionStore& operator=(const SQLiteSessionStore&) = delete;

    const std::filesystem::path& database_path() const { return m_path; }
    std::filesystem::path backup_path() const;

    // Schema, migration, indexes and the rolling backup. A file that is not an SQLite
    // database fails here with SQLite's own message (behind the file's name), before
    // anything is written.
    void initialize(Backup backup = Backup::Refresh);

    std::int64_t start_session(std::string_view app_name, std::string_view window_title,
                               std::string_view start_time) override;
    bool record_heartbeat(std::int64_t session_id, std::string_view heartbeat_time) override;
    bool end_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration) override;
    std::int64_t switch_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration,
                                std::string_view app_name, std::string_view window_title,
                                std::string_view start_time) override;

    // Closes every open row at its last heartbeat (its start when it has none, `closed_at`
    // when even that cannot be read) in one transaction; returns how many there were.
    int recover_open_sessions(const DateTime& closed_at);
    bool active_session_exists();

    // Whether the database file and its write-ahead log are still the ones this connection
    // writes to; mends what it finds (see FileCheck), logging what happened. Throws when the
    // file now at the path is no database, after saving what this connection held.
    FileCheck look_after_files(const DateTime& now);

    // Copies the write-ahead log into the database file when rows were written and the last
    // copy is a quarter of an hour old, so the file alone, or what is left when the log is
    // deleted after a crash, is at most that old. (A log deleted while the daemon runs costs
    // nothing: look_after_files writes it into the file at the next sample.)
    void checkpoint_if_due(const DateTime& now);

    // What move_to_smaller_pages() did.
    enum class PageMove {
        Moved,  // the file has a new file's page size (also when it had it already)
        Busy,   // another connection had the file open: nothing was changed
        Failed, // the file keeps its pages; the reason went to the log
    };

    // Whether the file has larger pages than the store gives a new one (4,096 bytes, from an
    // older version), so that every commit appends more to the write-ahead log than it needs,
    // and holds no table but the sessions'.
    bool has_larger_pages() const { return m_larger_pages; }

    // Rewrites such a file with a new file's page size. Only possible while no other
    // connection has the file open (anything else is Busy at once): the log is copied into the
    // file and left, the rolling backup refreshed, the file rewritten by VACUUM under a rollback
    // journal synced in full, and the log taken up again. A crash at any moment leaves the whole
    // database, with either page size. Takes a few seconds on a year of data.
    PageMove move_to_smaller_pages();

    // Copies the database to the rolling backup (backup_path()) unless it fails its integrity
    // check, which keeps the previous copy; initialize() does this at start. True when a copy
    // was made.
    bool refresh_backup();

    void close();

private:
    std::int64_t insert_open_row(std::string_view app_name, std::string_view window_title,
                                 std::string_view start_time);
    void open_connection();
    sqlite::Error open_failure(const sqlite::Error& error) const;
    std::filesystem::path wal_path() const;
    // Saves what the connection holds (the log included) to `copy`, with its open rows closed.
    void save_copy(const std::filesystem::path& copy, const DateTime& now);
    FileCheck replace_database(const DateTime& now);
    FileCheck restore_log();
    void migrate();
    bool holds_sessions_alone();
    void create_single_open_index();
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
    std::optional<FileIdentity> m_wal_identity; // the log as opened
    std::optional<DateTime> m_last_checkpoint;
    bool m_larger_pages = false;
    bool m_written = false;      // rows written since the last checkpoint
    bool m_fault_logged = false; // a moved file or log is being mended and was reported
    std::string m_save_failure;  // why the last recovery copy failed, logged once
};

} // namespace lumivane

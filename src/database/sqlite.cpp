#include "database/sqlite.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "utils/logging.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The seven columns of app_sessions, as the migration knows them.
constexpr std::array<std::string_view, 7> kColumns = {
    "id", "app_name", "window_title", "start_time", "end_time", "duration_seconds", "last_heartbeat_time"};

std::filesystem::path prepare_folder(const std::filesystem::path& database_path) {
    // SQLite takes an empty name for a private temporary file that is deleted on close.
    if (database_path.empty()) {
        throw std::invalid_argument("The database path is empty");
    }
    const std::filesystem::path path = expand_user(database_path);
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path()); // errors reach the caller
    }
    return path;
}

void copy_database(sqlite::Connection& source, const std::filesystem::path& target) {
    sqlite::Connection copy(target);
    copy.busy_timeout(kBusyTimeoutMs);
    sqlite::backup_database(source, copy);
}

} // namespace

SQLiteSessionStore::SQLiteSessionStore(const std::filesystem::path& database_path, Journal journal)
    : m_path(prepare_folder(database_path)), m_journal(journal), m_db(m_path) {
    m_db.busy_timeout(kBusyTimeoutMs);
}

SQLiteSessionStore::~SQLiteSessionStore() {
    close();
}

std::filesystem::path SQLiteSessionStore::backup_path() const {
    return m_path.parent_path() / schema::kBackupFolder / schema::kBackupFile;
}

void SQLiteSessionStore::require_open() const {
    if (!m_db) {
        throw std::runtime_error("The session database is closed");
    }
}

sqlite::Statement& SQLiteSessionStore::prepared(sqlite::Statement& statement, std::string_view sql) {
    if (statement) {
        statement.reset();
    } else {
        statement = m_db.prepare(sql);
    }
    return statement;
}

void SQLiteSessionStore::initialize() {
    require_open();
    if (m_journal == Journal::WriteAheadLog) {
        // Each commit then appends to the log without a sync; a crash of the process still
        // loses nothing committed, and readers on other connections work unchanged.
        m_db.exec("PRAGMA journal_mode=WAL");
        m_db.exec("PRAGMA synchronous=NORMAL");
    }
    m_db.exec(schema::kCreateTable);
    migrate();
    create_single_open_index();
    m_db.exec(schema::kCreateTimesIndex);
    m_db.exec(schema::kCreateAppNameIndex);

    refresh_backup();
}

void SQLiteSessionStore::migrate() {
    bool has_heartbeat = false;
    auto info = m_db.prepare(schema::kTableInfo);
    while (info.step()) {
        for (int c = 0; c < info.column_count(); ++c) {
            if (info.column_name(c) == "name" && info.column_text_view(c) == kColumns[6]) {
                has_heartbeat = true;
            }
        }
    }
    if (!has_heartbeat) {
        m_db.exec(schema::kAddHeartbeatColumn);
    }
}

void SQLiteSessionStore::create_single_open_index() {
    try {
        m_db.exec(schema::kCreateSingleOpenIndex);
        m_single_open_index_pending = false;
    } catch (const sqlite::Error& e) {
        if (!e.is_constraint()) {
            throw;
        }
        m_single_open_index_pending = true;
    }
}

void SQLiteSessionStore::refresh_backup() {
    // A damaged database must not overwrite the last good copy.
    try {
        auto check = m_db.prepare("PRAGMA quick_check");
        std::string verdict = check.step() ? check.column_text(0) : std::string("no result");
        if (verdict != "ok") {
            log_warning("Rolling backup not refreshed: the database failed its integrity check (" + verdict +
                        "); the previous copy is kept");
            return;
        }
    } catch (const std::exception& e) {
        log_warning(std::string("Rolling backup not refreshed: the database could not be checked (") + e.what() +
                    "); the previous copy is kept");
        return;
    }
    try {
        const auto target = backup_path();
        std::filesystem::create_directories(target.parent_path());
        try {
            copy_database(m_db, target);
        } catch (const sqlite::Error& e) {
            if (!e.is_not_a_database()) {
                throw;
            }
            // A copy that is no database any more would refuse every later refresh: start it anew.
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
                std::filesystem::path file = target;
                file += suffix;
                std::filesystem::remove(file);
            }
            copy_database(m_db, target);
        }
    } catch (const std::exception&) {
        // A failed copy leaves the previous one (or none); tracking goes on regardless.
    }
}

std::int64_t SQLiteSessionStore::start_session(std::string_view app_name, std::string_view window_title,
                                               std::string_view start_time) {
    require_open();
    if (m_single_open_index_pending) {
        create_single_open_index();
        if (m_single_open_index_pending) {
            throw std::runtime_error(kSessionAlreadyActiveMessage);
        }
    }
    prepared(m_insert, schema::kInsertOpen);
    m_insert.bind_all(app_name, window_title, start_time, start_time);
    try {
        m_insert.run();
    } catch (const sqlite::Error& e) {
        // The single-open index refuses a second open row; other constraint failures
        // (a trigger, a check) keep their own message.
        if (e.is_constraint() && active_session_exists()) {
            throw std::runtime_error(kSessionAlreadyActiveMessage);
        }
        throw;
    }
    return m_db.last_insert_rowid();
}

bool SQLiteSessionStore::record_heartbeat(std::int64_t session_id, std::string_view heartbeat_time) {
    require_open();
    prepared(m_heartbeat, schema::kUpdateHeartbeat);
    m_heartbeat.bind_all(heartbeat_time, session_id);
    m_heartbeat.run();
    return m_db.changes() > 0;
}

bool SQLiteSessionStore::end_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration) {
    require_open();
    prepared(m_end, schema::kUpdateEnd);
    m_end.bind_all(end_time, duration, end_time, session_id);
    m_end.run();
    return m_db.changes() > 0;
}

int SQLiteSessionStore::recover_open_sessions(const DateTime& closed_at) {
    require_open();
    struct OpenRow {
        std::int64_t id;
        std::string start;
        std::optional<std::string> heartbeat;
    };
    std::vector<OpenRow> rows;
    {
        auto select = m_db.prepare(schema::kSelectOpen);
        while (select.step()) {
            rows.push_back({select.column_int64(0), select.column_text(2), select.column_text_opt(3)});
        }
    }
    if (!rows.empty()) {
        sqlite::Transaction transaction(m_db);
        for (const OpenRow& row : rows) {
            const DateTime start = parse_timestamp(row.start).value_or(closed_at);
            const std::string& end_text = row.heartbeat && !row.heartbeat->empty() ? *row.heartbeat : row.start;
            DateTime end = parse_timestamp(end_text).value_or(start);
            if (end < start) {
                end = start;
            }
            end_session(row.id, to_storage_timestamp(end), duration_seconds(start, end));
        }
        transaction.commit();
    }
    if (m_single_open_index_pending) {
        create_single_open_index();
    }
    return static_cast<int>(rows.size());
}

bool SQLiteSessionStore::active_session_exists() {
    require_open();
    auto any = m_db.prepare(schema::kAnyOpen);
    return any.step();
}

void SQLiteSessionStore::close() {
    m_insert = sqlite::Statement();
    m_heartbeat = sqlite::Statement();
    m_end = sqlite::Statement();
    m_db.close();
}

} // namespace lumivane

#include "database/sqlite.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "utils/file_access.h"
#include "utils/logging.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The seven columns of app_sessions, as the migration knows them.
constexpr std::array<std::string_view, 7> kColumns = {
    "id", "app_name", "window_title", "start_time", "end_time", "duration_seconds", "last_heartbeat_time"};

// Every copy of the log into the database file syncs both and writes back each page changed
// since the last copy (on a year of data spread over its trees), and the log's next commit
// syncs its reused start: three syncs. Once a minute that was most of the daemon's writes. A
// crash of the process loses nothing committed whatever the period, so it only bounds what a
// power cut, or the log lost after a crash, can take, and how old a copy of the database file
// alone may be. SQLite copies sooner by itself when the log reaches 1,000 pages.
constexpr double kCheckpointSeconds = 15 * 60.0;

std::filesystem::path prepare_folder(const std::filesystem::path& database_path) {
    // SQLite takes an empty name for a private temporary file that is deleted on close.
    if (database_path.empty()) {
        throw std::invalid_argument("The database path is empty");
    }
    const std::filesystem::path path = expand_user(database_path);
    std::error_code ec;
    if (path.has_parent_path() && !create_private_folders(path.parent_path(), ec)) {
        throw std::runtime_error("Cannot create the folder " + path.parent_path().string() +
                                 " for the database: " + ec.message());
    }
    return path;
}

// Why a missing file cannot be created (a read-only file system, no rights), found by trying;
// none when it can (the file made by trying is removed again).
std::optional<std::string> creation_failure(const std::filesystem::path& path) {
    errno = 0;
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    if (!probe) {
        return errno != 0 ? std::optional(std::generic_category().message(errno)) : std::nullopt;
    }
    probe.close();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return std::nullopt;
}

// "<database>.recovered-<UTC time>", numbered when that exists already.
std::filesystem::path recovery_copy_path(const std::filesystem::path& database, const DateTime& now) {
    std::string stamp;
    for (char c : to_storage_timestamp(now.to_utc())) {
        if (c == '.') {
            stamp += 'Z';
            break;
        }
        if (c != '-' && c != ':') {
            stamp += c;
        }
    }
    std::filesystem::path copy = database;
    copy += ".recovered-" + stamp;
    for (int n = 2; std::filesystem::exists(copy); ++n) {
        copy = database;
        copy += ".recovered-" + stamp + "-" + std::to_string(n);
    }
    return copy;
}

// The daemon touches a few pages per sample; a large database read whole at start (the
// integrity check, the rolling backup) must not leave its pages in memory all day.
constexpr int kCacheKiB = 256;
constexpr int kBackupPagesPerStep = 64;
// While VACUUM rewrites an older file, a cache that small would go out to the file every few
// pages, each time behind a sync of the journal: 2,000 syncs on a year of data instead of 140.
constexpr int kRewriteCacheKiB = 4096;

// The mode the file is in afterwards. The pragma's row comes before the commit of the file's
// new header, whose failure (an I/O error, a full disk) only its last step reports.
std::string set_journal_mode(sqlite::Connection& db, std::string_view mode) {
    auto pragma = db.prepare("PRAGMA journal_mode=" + std::string(mode));
    std::string result = pragma.step() ? pragma.column_text(0) : std::string();
    pragma.run();
    return result;
}

void copy_database(sqlite::Connection& source, const std::filesystem::path& target) {
    create_private_file(target);
    sqlite::Connection copy(target);
    copy.busy_timeout(kBusyTimeoutMs);
    copy.exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
    sqlite::backup_database(source, copy, kBackupPagesPerStep);
}

} // namespace

SQLiteSessionStore::SQLiteSessionStore(const std::filesystem::path& database_path, Journal journal)
    : m_path(prepare_folder(database_path)), m_journal(journal) {
    open_connection();
}

SQLiteSessionStore::~SQLiteSessionStore() {
    close();
}

std::filesystem::path SQLiteSessionStore::backup_path() const {
    return m_path.parent_path() / schema::kBackupFolder / schema::kBackupFile;
}

std::filesystem::path SQLiteSessionStore::wal_path() const {
    std::filesystem::path wal = m_path;
    wal += "-wal";
    return wal;
}

void SQLiteSessionStore::open_connection() {
    // Window titles are for the user alone; SQLite gives its log and index files the mode of
    // the database file, which it would make rw-r--r--.
    create_private_file(m_path);
    try {
        m_db = sqlite::Connection(m_path);
    } catch (const sqlite::Error& e) {
        throw open_failure(e);
    }
    m_db.busy_timeout(kBusyTimeoutMs);
}

sqlite::Error SQLiteSessionStore::open_failure(const sqlite::Error& error) const {
    std::string reason = error.system_reason();
    if (!reason.empty() && !std::filesystem::exists(m_path)) {
        // SQLite tries a file it cannot create once more read-only, and keeps the reason of
        // that second attempt (the file is missing); the first one is the one that matters.
        if (auto why = creation_failure(m_path)) {
            reason = *why;
        }
    }
    std::string text = "Cannot open the database " + m_path.string() + ": " + error.what();
    if (!reason.empty()) {
        text += " (" + reason + ")";
    }
    return sqlite::Error(error.code(), text);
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

void SQLiteSessionStore::initialize(Backup backup) {
    require_open();
    try {
        m_db.exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
        // Only a file that holds nothing yet can take it; the journal mode below is its first write.
        if (m_db.query_int("PRAGMA page_count") == 0) {
            m_db.exec("PRAGMA page_size=" + std::to_string(schema::kNewFilePageSize));
        }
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
    } catch (const sqlite::Error& e) {
        throw open_failure(e);
    }
    // The log as this connection opened it; it stays the same file until the connection closes.
    m_wal_identity = m_journal == Journal::WriteAheadLog ? file_identity(wal_path()) : std::nullopt;
    m_larger_pages = m_journal == Journal::WriteAheadLog &&
                     m_db.query_int("PRAGMA page_size") > schema::kNewFilePageSize && holds_sessions_alone();

    if (backup == Backup::Refresh) {
        refresh_backup();
    }
}

bool SQLiteSessionStore::holds_sessions_alone() {
    // VACUUM numbers afresh the rows of a table without an INTEGER PRIMARY KEY, which a file
    // given with --database may hold for another program.
    auto others = m_db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name NOT IN (?, ?)");
    others.bind_all(schema::kTable, "sqlite_sequence");
    return !others.step();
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

bool SQLiteSessionStore::refresh_backup() {
    require_open();
    // A damaged database must not overwrite the last good copy.
    try {
        auto check = m_db.prepare("PRAGMA quick_check");
        std::string verdict = check.step() ? check.column_text(0) : std::string("no result");
        if (verdict != "ok") {
            log_warning("Rolling backup not refreshed: the database failed its integrity check (" + verdict +
                        "); the previous copy is kept");
            return false;
        }
    } catch (const std::exception& e) {
        log_warning(std::string("Rolling backup not refreshed: the database could not be checked (") + e.what() +
                    "); the previous copy is kept");
        return false;
    }
    try {
        const auto target = backup_path();
        create_private_folders(target.parent_path());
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
        return false;
    }
    return true;
}

std::int64_t SQLiteSessionStore::start_session(std::string_view app_name, std::string_view window_title,
                                               std::string_view start_time) {
    require_open();
    return insert_open_row(app_name, window_title, start_time);
}

std::int64_t SQLiteSessionStore::switch_session(std::int64_t session_id, std::string_view end_time,
                                                std::int64_t duration, std::string_view app_name,
                                                std::string_view window_title, std::string_view start_time) {
    require_open();
    // One transaction writes each page the two statements share (the table's last page, the
    // open-row and time indexes) once, and a crash between them cannot leave no open row.
    sqlite::Transaction transaction(m_db, "BEGIN IMMEDIATE");
    end_session(session_id, end_time, duration);
    const std::int64_t id = insert_open_row(app_name, window_title, start_time);
    transaction.commit();
    return id;
}

std::int64_t SQLiteSessionStore::insert_open_row(std::string_view app_name, std::string_view window_title,
                                                 std::string_view start_time) {
    if (m_single_open_index_pending) {
        create_single_open_index();
        if (m_single_open_index_pending) {
            throw std::runtime_error(kSessionAlreadyActiveMessage);
        }
    }
    prepared(m_insert, schema::kInsertOpen);
    m_insert.bind_all(app_name, window_title, start_time, start_time);
    m_written = true;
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
    m_written = true;
    m_heartbeat.run();
    return m_db.changes() > 0;
}

bool SQLiteSessionStore::end_session(std::int64_t session_id, std::string_view end_time, std::int64_t duration) {
    require_open();
    prepared(m_end, schema::kUpdateEnd);
    m_end.bind_all(end_time, duration, end_time, session_id);
    m_written = true;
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

SQLiteSessionStore::FileCheck SQLiteSessionStore::look_after_files(const DateTime& now) {
    require_open();
    if (m_db.file_has_moved()) {
        return replace_database(now);
    }
    if (m_journal == Journal::WriteAheadLog && m_wal_identity && file_identity(wal_path()) != m_wal_identity) {
        return restore_log();
    }
    return {};
}

SQLiteSessionStore::FileCheck SQLiteSessionStore::replace_database(const DateTime& now) {
    FileCheck check;
    check.recovery_copy = recovery_copy_path(m_path, now);
    if (!m_fault_logged) {
        m_fault_logged = true;
        log_error("Database file " + m_path.string() +
                  " was moved, replaced or deleted while in use; saving the sessions this daemon holds to " +
                  check.recovery_copy.string());
    }
    try {
        save_copy(check.recovery_copy, now);
    } catch (const std::exception& e) {
        // The connection keeps everything meanwhile; the next look tries again.
        std::error_code ignored;
        std::filesystem::remove(check.recovery_copy, ignored);
        if (m_save_failure != e.what()) {
            m_save_failure = e.what();
            log_error("Could not save the sessions to " + check.recovery_copy.string() + ": " + m_save_failure +
                      "; trying again at the next sample");
        }
        return {};
    }
    m_save_failure.clear();
    m_fault_logged = false;
    log_info("Saved the sessions to " + check.recovery_copy.string());

    close();
    // The log and index beside the path belong to the file that was there: left in place,
    // SQLite would lay them over whatever is there now. What they held is in the copy.
    if (m_wal_identity && file_identity(wal_path()) == m_wal_identity) {
        std::error_code ignored;
        std::filesystem::remove(wal_path(), ignored);
        std::filesystem::path shm = m_path;
        shm += "-shm";
        std::filesystem::remove(shm, ignored);
    }
    open_connection();
    try {
        initialize(Backup::Keep); // the rolling backup still holds the data it was taken from
    } catch (const sqlite::Error& e) {
        close(); // nothing is written into whatever stands there
        throw sqlite::Error(e.code(), std::string(e.what()) + "; the sessions recorded until now are in " +
                                          check.recovery_copy.string());
    }
    log_info("Database reopened at " + m_path.string());
    check.outcome = FileCheck::Outcome::DatabaseReplaced;
    check.recovered = recover_open_sessions(now);
    return check;
}

SQLiteSessionStore::FileCheck SQLiteSessionStore::restore_log() {
    if (!m_fault_logged) {
        m_fault_logged = true;
        log_error("Write-ahead log " + wal_path().string() +
                  " was deleted or replaced while in use; writing the sessions it held into " + m_path.string());
    }
    // This connection still has the deleted log open: copy all of it into the database file.
    // While a reader holds part of it back, the next look tries again.
    if (!m_db.checkpoint(true)) {
        return {};
    }
    m_fault_logged = false;
    close();
    open_connection();
    initialize(Backup::Keep);
    log_info("Database reopened at " + m_path.string());
    FileCheck check;
    check.outcome = FileCheck::Outcome::LogRestored;
    return check;
}

void SQLiteSessionStore::save_copy(const std::filesystem::path& copy, const DateTime& now) {
    create_private_folders(copy.parent_path());
    copy_database(m_db, copy);
    // Closed as the next start would close them, so the copy is complete as it stands.
    SQLiteSessionStore saved(copy);
    saved.initialize(Backup::Keep);
    saved.recover_open_sessions(now);
    saved.close();
}

void SQLiteSessionStore::checkpoint_if_due(const DateTime& now) {
    if (m_journal != Journal::WriteAheadLog || !m_db) {
        return;
    }
    if (!m_last_checkpoint || now < *m_last_checkpoint) {
        m_last_checkpoint = now;
        return;
    }
    if (!m_written || seconds_between(*m_last_checkpoint, now) < kCheckpointSeconds) {
        return;
    }
    if (m_db.checkpoint()) {
        m_written = false;
        m_last_checkpoint = now;
    }
}

SQLiteSessionStore::PageMove SQLiteSessionStore::move_to_smaller_pages() {
    require_open();
    if (!m_larger_pages) {
        return PageMove::Moved;
    }
    const std::string old_size = std::to_string(m_db.query_int("PRAGMA page_size"));
    // For a moment VACUUM needs a journal beside the file and a temporary copy, each about as
    // large as the file: never at the cost of filling the disk that other programs write to.
    std::error_code size_error;
    std::error_code space_error;
    const std::uintmax_t size = std::filesystem::file_size(m_path, size_error);
    const auto space = std::filesystem::space(m_path.has_parent_path() ? m_path.parent_path() : ".", space_error);
    if (!size_error && !space_error && space.available / 3 < size) {
        log_warning("Database keeps its " + old_size + "-byte pages: rewriting it needs three times its size free");
        return PageMove::Failed;
    }
    for (sqlite::Statement* statement : {&m_insert, &m_heartbeat, &m_end}) {
        if (*statement) {
            statement->reset(); // VACUUM refuses to run beside a statement in progress
        }
    }
    // Leaving write-ahead mode needs the file to itself: every other connection holds it
    // shared for as long as it is open, and waiting for one could stall the loop for seconds.
    m_db.busy_timeout(0);
    std::string mode;
    try {
        mode = set_journal_mode(m_db, "DELETE");
    } catch (const sqlite::Error& e) {
        m_db.busy_timeout(kBusyTimeoutMs);
        if (e.is_busy()) {
            return PageMove::Busy;
        }
        mode = e.what();
    }
    m_db.busy_timeout(kBusyTimeoutMs);
    if (mode == "delete") {
        m_written = false; // everything is in the file now
    }

    PageMove result = PageMove::Failed;
    std::error_code log_error;
    if (mode != "delete") {
        // Failed halfway, the log may be gone already: it is taken up again below.
        log_warning("Database keeps its " + old_size + "-byte pages: its log could not be left (" + mode + ")");
    } else if (std::filesystem::exists(wal_path(), log_error) || log_error) {
        // SQLite goes on when it cannot delete the log it left (a program holding it open on
        // Windows, an I/O error), and whoever opens the file next reads the log over it again:
        // over a file rewritten with other pages, its pages would overwrite the rows.
        log_warning("Database keeps its " + old_size + "-byte pages: its log could not be removed");
    } else if (!refresh_backup()) {
        log_warning("Database keeps its " + old_size + "-byte pages: the rolling backup could not be refreshed first");
    } else {
        try {
            // In rollback mode only a full sync of the journal keeps the file whole across a power cut.
            m_db.exec("PRAGMA synchronous=FULL");
            m_db.exec("PRAGMA page_size=" + std::to_string(schema::kNewFilePageSize));
            m_db.exec("PRAGMA cache_size=-" + std::to_string(kRewriteCacheKiB));
            m_db.exec("VACUUM");
            result = PageMove::Moved;
        } catch (const sqlite::Error& e) {
            result = e.is_busy() ? PageMove::Busy : PageMove::Failed;
            if (result == PageMove::Failed) {
                log_warning("Database keeps its " + old_size + "-byte pages: " + e.what());
            }
        }
    }
    try {
        m_db.exec("PRAGMA cache_size=-" + std::to_string(kCacheKiB));
        if (result != PageMove::Moved) {
            m_db.exec("PRAGMA page_size=" + old_size); // a size asked for but not taken stays pending otherwise
        }
        mode = set_journal_mode(m_db, "WAL");
        if (mode == "wal") {
            m_db.exec("PRAGMA synchronous=NORMAL");
            m_db.query_int("SELECT count(*) FROM sqlite_schema"); // opens the new log
        }
    } catch (const sqlite::Error& e) {
        mode = e.what();
    }
    if (mode != "wal") {
        log_warning("Database stays in rollback mode until the daemon starts again (" + mode + ")");
    }
    m_wal_identity = file_identity(wal_path());
    m_larger_pages = m_db.query_int("PRAGMA page_size") > schema::kNewFilePageSize;
    if (result == PageMove::Moved && m_larger_pages) {
        // VACUUM keeps the pages of a file in write-ahead mode, which a failed header write can leave.
        log_warning("Database keeps its " + old_size + "-byte pages: it was still in write-ahead mode");
        result = PageMove::Failed;
    }
    if (result == PageMove::Moved) {
        log_info("Database rewritten with " + std::to_string(schema::kNewFilePageSize) + "-byte pages (it had " +
                 old_size + "), so that every write adds less to its log");
    }
    return result;
}

void SQLiteSessionStore::close() {
    m_insert = sqlite::Statement();
    m_heartbeat = sqlite::Statement();
    m_end = sqlite::Statement();
    m_db.close();
}

} // namespace lumivane

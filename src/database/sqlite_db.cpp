#include "database/sqlite_db.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "utils/paths.h"

namespace lumivane::sqlite {
namespace {

// The failures the operating system has the better words for.
bool is_file_system_error(int code) {
    switch (code & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_PERM:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void throw_error(sqlite3* db, int rc) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int system_errno = db != nullptr && is_file_system_error(rc) ? sqlite3_system_errno(db) : 0;
    throw Error(rc & 0xFF, message != nullptr ? message : sqlite3_errstr(rc), system_errno);
}

} // namespace

bool Error::is_busy() const { return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED; }
bool Error::is_constraint() const { return m_code == SQLITE_CONSTRAINT; }
bool Error::is_not_a_database() const { return m_code == SQLITE_NOTADB; }

std::string Error::system_reason() const {
    // SQLite keeps errno on POSIX and GetLastError() on Windows: the system's own category
    // has the words for either.
    return m_system_errno != 0 ? std::error_code(m_system_errno, std::system_category()).message() : std::string();
}

// --- Statement --------------------------------------------------------------

Statement::~Statement() {
    if (m_stmt != nullptr) {
        sqlite3_finalize(m_stmt);
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (m_stmt != nullptr) {
            sqlite3_finalize(m_stmt);
        }
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) {
        throw_error(m_db, rc);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    check(sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind_null(int index) {
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    return value ? bind(index, std::string_view(*value)) : bind_null(index);
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Leave the statement reusable after a failure.
    sqlite3_reset(m_stmt);
    throw_error(m_db, rc);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset(bool clear_bindings) {
    sqlite3_reset(m_stmt);
    if (clear_bindings) {
        sqlite3_clear_bindings(m_stmt);
    }
}

int Statement::column_count() const { return sqlite3_column_count(m_stmt); }
bool Statement::is_null(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(m_stmt, column); }
double Statement::column_double(int column) const { return sqlite3_column_double(m_stmt, column); }

std::string_view Statement::column_text_view(int column) const {
    const auto* text = sqlite3_column_text(m_stmt, column);
    if (text == nullptr) {
        return {};
    }
    const int size = sqlite3_column_bytes(m_stmt, column);
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

std::string Statement::column_text(int column) const { return std::string(column_text_view(column)); }

std::optional<std::string> Statement::column_text_opt(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return column_text(column);
}

std::string Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(m_stmt, column);
    return name != nullptr ? name : "";
}

// --- Connection -------------------------------------------------------------

namespace {

constexpr int kBusyStepMs = 10;

// SQLite's busy handler: sleeps a step at a time until the time-out, or until the stop flag is set.
int wait_unless_stopped(void* data, int attempts) {
    const auto* wait = static_cast<const BusyWait*>(data);
    if (wait->stop->load() || attempts * kBusyStepMs >= wait->milliseconds) {
        return 0;
    }
    sqlite3_sleep(kBusyStepMs);
    return 1;
}

} // namespace

Connection::Connection(const std::filesystem::path& path, Mode mode, Threading threading) {
    int flags = threading == Threading::Serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    sqlite3* db = nullptr;
    // SQLite takes file names as UTF-8 on every platform.
    const int rc = sqlite3_open_v2(path_to_utf8(path).c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Error error(rc & 0xFF, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
                    db != nullptr && is_file_system_error(rc) ? sqlite3_system_errno(db) : 0);
        sqlite3_close(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 0);
    m_db = db;
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_busy_wait(std::move(other.m_busy_wait)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_busy_wait = std::move(other.m_busy_wait);
    }
    return *this;
}

void Connection::busy_timeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

void Connection::busy_timeout(int milliseconds, const std::atomic<bool>* stop) {
    if (stop == nullptr) {
        busy_timeout(milliseconds);
        return;
    }
    if (!m_busy_wait) {
        m_busy_wait = std::make_unique<BusyWait>();
    }
    *m_busy_wait = BusyWait{milliseconds, stop};
    sqlite3_busy_handler(m_db, wait_unless_stopped, m_busy_wait.get());
}

void Connection::exec(std::string_view sql) {
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw_error(m_db, rc);
    }
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw_error(m_db, rc);
    }
    return Statement(m_db, stmt);
}

std::int64_t Connection::query_int(std::string_view sql) {
    Statement statement = prepare(sql);
    return statement.step() ? statement.column_int64(0) : 0;
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(m_db); }
int Connection::changes() const { return sqlite3_changes(m_db); }

bool Connection::file_has_moved() const {
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) {
        return false;
    }
    return moved != 0;
}

bool Connection::checkpoint(bool truncate) {
    const int mode = truncate ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, "main", mode, nullptr, nullptr);
    if (rc == SQLITE_BUSY) {
        return false;
    }
    if (rc != SQLITE_OK) {
        throw_error(m_db, rc);
    }
    return true;
}

void Connection::close() {
    if (m_db != nullptr) {
        // Statements are owned elsewhere; close_v2 waits for them to be finalized.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

namespace {

std::string journal_mode(Connection& connection) {
    Statement statement = connection.prepare("PRAGMA journal_mode");
    return statement.step() ? statement.column_text(0) : std::string();
}

} // namespace

bool backup_database(Connection& source, Connection& destination, int pages_per_step,
                     const std::function<bool(int remaining, int total)>& keep_going) {
    // A copy made of an older file (4,096-byte pages) would otherwise refuse every later copy
    // of a newer one, and the other way round.
    if (destination.query_int("PRAGMA page_size") != source.query_int("PRAGMA page_size") &&
        journal_mode(destination) == "wal") {
        destination.exec("PRAGMA journal_mode=DELETE");
    }
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (backup == nullptr) {
        throw_error(destination.handle(), sqlite3_errcode(destination.handle()));
    }
    int step = SQLITE_OK;
    bool stopped = false;
    while (step == SQLITE_OK) {
        step = sqlite3_backup_step(backup, pages_per_step);
        if (step == SQLITE_OK && keep_going &&
            !keep_going(sqlite3_backup_remaining(backup), sqlite3_backup_pagecount(backup))) {
            stopped = true;
            break;
        }
    }
    const int finish = sqlite3_backup_finish(backup);
    if (stopped) {
        return false;
    }
    if (step != SQLITE_DONE) {
        throw Error(step & 0xFF, sqlite3_errstr(step));
    }
    if (finish != SQLITE_OK) {
        throw_error(destination.handle(), finish);
    }
    return true;
}

// --- Transaction ------------------------------------------------------------

Transaction::Transaction(Connection& connection, std::string_view begin_sql) : m_connection(connection) {
    m_connection.exec(begin_sql);
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_connection.exec("ROLLBACK");
        } catch (...) {
            // Nothing more can be done while unwinding.
        }
    }
}

void Transaction::commit() {
    m_connection.exec("COMMIT");
    m_done = true;
}

} // namespace lumivane::sqlite

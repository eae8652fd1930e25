#pragma once

// A small move-only RAII layer over SQLite's C API. Values are always bound as
// parameters; statements that run more than once are prepared once and reset.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace lumivane::sqlite {

// An SQLite failure; what() is SQLite's own message.
class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message, int system_errno = 0)
        : std::runtime_error(message), m_code(code), m_system_errno(system_errno) {}
    int code() const { return m_code; }      // primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...)
    bool is_busy() const;
    bool is_constraint() const;
    bool is_not_a_database() const; // the file holds something else
    // The operating system's words for the failure behind an I/O error ("Read-only file
    // system"); empty when SQLite's message is the whole story.
    std::string system_reason() const;

private:
    int m_code;
    int m_system_errno;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind_null(int index);
    Statement& bind(int index, const std::optional<std::string>& value);

    // Binds every argument in order, starting at parameter 1.
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int index = 1;
        (bind(index++, args), ...);
        return *this;
    }

    // True while a row is available; false when done. Throws Error on failure.
    bool step();
    // Steps to the end, ignoring rows.
    void run();
    // Ready for another run; keeps the bound values unless `clear` is set.
    void reset(bool clear_bindings = true);

    // Columns count from 0.
    int column_count() const;
    bool is_null(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;                   // "" for NULL
    std::optional<std::string> column_text_opt(int column) const; // nullopt for NULL
    std::string_view column_text_view(int column) const;         // valid until the next step
    std::string column_name(int column) const;

private:
    void check(int rc) const;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// What a stoppable busy wait reads: its time-out and the flag that ends it early.
struct BusyWait {
    int milliseconds = 0;
    const std::atomic<bool>* stop = nullptr;
};

class Connection {
public:
    enum class Mode { ReadWriteCreate, ReadWrite, ReadOnly };
    // Serialized connections may be shared between threads; a connection that one thread
    // opens, uses and closes can skip SQLite's per-call locking.
    enum class Threading { Serialized, SingleThread };

    Connection() = default;
    // Opens (and, in ReadWriteCreate mode, creates) the database file. Throws Error.
    explicit Connection(const std::filesystem::path& path, Mode mode = Mode::ReadWriteCreate,
                        Threading threading = Threading::Serialized);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    void busy_timeout(int milliseconds);
    // The same wait, given up as soon as `stop` is set (from another thread), so that a long
    // operation asked to stop is not held up for the whole time-out by another writer.
    void busy_timeout(int milliseconds, const std::atomic<bool>* stop);
    // Runs one or more statements that take no parameters (schema text, pragmas).
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);

    // The first column of the first row of a statement without parameters (a count, a
    // pragma's value); 0 when it returns no row. Throws Error.
    std::int64_t query_int(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    int changes() const;
    // Whether the main database file was moved, replaced or deleted since it was opened.
    bool file_has_moved() const;
    // Copies the write-ahead log into the database file, as far as readers allow; with
    // `truncate`, waits for them and empties the log. False when another checkpoint runs.
    bool checkpoint(bool truncate = false);
    void close();

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<BusyWait> m_busy_wait; // what the stoppable wait reads; it outlives the handler
};

// Copies the whole of `source` into `destination` through SQLite's online backup interface,
// replacing the destination's content: in one step, or `pages_per_step` pages at a time so
// that neither side's cache has to hold much of a large database. A destination in
// write-ahead mode with another page size is taken out of that mode first, since only then can
// it take the source's pages. After each step `keep_going`, when given, hears how many pages
// are left of how many, and may end the copy unfinished by answering false; the destination
// is then incomplete. True when the copy is complete. Throws Error.
bool backup_database(Connection& source, Connection& destination, int pages_per_step = -1,
                     const std::function<bool(int remaining, int total)>& keep_going = {});

// BEGIN on construction; ROLLBACK on destruction unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection, std::string_view begin_sql = "BEGIN");
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& m_connection;
    bool m_done = false;
};

} // namespace lumivane::sqlite

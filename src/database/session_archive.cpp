#include "database/session_archive.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "utils/atomic_file.h"

namespace lumivane {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kBusyTimeoutMs = 5000;
// How often a long operation reports its progress: rows, and pages of the database per step
// of a backup (256 KiB to 512 KiB).
constexpr std::int64_t kReportRows = 4096;
constexpr int kBackupPagesPerStep = 128;

// How long an import leaves the write lock free after each chunk it stored (see store_rows).
constexpr std::chrono::milliseconds kLockPause(25);

constexpr const char* kBackupStopped = "The backup was stopped before it was complete";
constexpr const char* kExportStopped = "The export was stopped before it was complete";

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void remove_with_companions(const std::filesystem::path& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path companion = file;
        companion += suffix;
        std::error_code ignored;
        std::filesystem::remove(companion, ignored);
    }
}

std::string not_found(const std::filesystem::path& database) {
    return "Database not found: " + database.string();
}

// ---- Export ----------------------------------------------------------------------------

constexpr std::string_view kSelectAll = "SELECT app_name, window_title, start_time, end_time, duration_seconds, "
                                        "last_heartbeat_time FROM app_sessions ORDER BY id";

Json optional_text(const sqlite::Statement& row, int column) {
    return row.is_null(column) ? Json(nullptr) : Json(row.column_text(column));
}

// One row per line; a byte that is not UTF-8 in a stored text becomes U+FFFD rather than
// failing the whole export.
std::string row_json(const sqlite::Statement& row) {
    Json entry = Json::object();
    entry["app_name"] = row.column_text(0);
    entry["window_title"] = optional_text(row, 1);
    entry["start_time"] = row.column_text(2);
    entry["end_time"] = optional_text(row, 3);
    entry["duration_seconds"] = row.is_null(4) ? Json(nullptr) : Json(row.column_int64(4));
    entry["last_heartbeat_time"] = optional_text(row, 5);
    return entry.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// ---- Import: reading -------------------------------------------------------------------

// A row of the file as read, before its times are checked.
struct FileRow {
    std::optional<std::string> app_name;
    std::optional<std::string> window_title;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    bool has_app = false;
    bool has_start = false;
    bool has_end = false;
};

struct Null {};
using Scalar = std::variant<Null, bool, std::int64_t, double, std::string>;

// Reads an export event by event (nlohmann's SAX interface), keeping only what is stored, so
// a year of sessions never becomes a tree of JSON values in memory. The first problem stops
// the reading with a message that says where it is.
class ExportReader final : public nlohmann::json_sax<Json> {
public:
    // `in` is the stream being read, of `size` bytes, for the progress of the reading.
    ExportReader(const ArchiveControl& control, std::istream& in, std::int64_t size)
        : m_control(control), m_in(in), m_size(size) {}

    std::optional<std::string> error;
    bool stopped = false;
    std::optional<std::string> format;
    std::optional<std::int64_t> version;
    bool has_sessions = false;
    std::vector<FileRow> rows;

    bool null() override { return scalar(Null{}); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(static_cast<std::int64_t>(value)); }
    bool number_unsigned(number_unsigned_t value) override {
        return value <= static_cast<number_unsigned_t>(INT64_MAX) ? scalar(static_cast<std::int64_t>(value))
                                                                  : scalar(static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(std::move(value)); }
    bool binary(binary_t&) override { return fail("The file holds binary data"); }

    bool start_object(std::size_t) override { return open(Container::Object); }
    bool start_array(std::size_t) override { return open(Container::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& value) override {
        if (m_skip == 0) {
            m_key = std::move(value);
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return fail("The file is not valid JSON (at byte " + std::to_string(position) + ")");
    }

private:
    enum class Container { Object, Array };
    enum class Level { Top, Sessions, Row };

    bool fail(std::string message) {
        if (!error) {
            error = std::move(message);
        }
        return false;
    }

    std::string row_name() const { return "Session " + std::to_string(rows.size()); }

    // The row field that the current key names, or null for a key the export does not have.
    std::optional<std::string>* row_field(bool*& present) {
        FileRow& row = rows.back();
        present = nullptr;
        if (m_key == "app_name") {
            present = &row.has_app;
            return &row.app_name;
        }
        if (m_key == "window_title") {
            return &row.window_title;
        }
        if (m_key == "start_time") {
            present = &row.has_start;
            return &row.start_time;
        }
        if (m_key == "end_time") {
            present = &row.has_end;
            return &row.end_time;
        }
        return nullptr;
    }

    bool scalar(Scalar value) {
        if (m_skip > 0) {
            return true;
        }
        if (m_levels.empty()) {
            return fail("The file is not a Lumivane sessions export (it holds no JSON object)");
        }
        switch (m_levels.back()) {
        case Level::Top:
            return top_value(std::move(value));
        case Level::Sessions:
            rows.emplace_back();
            return fail(row_name() + " is not an object");
        case Level::Row:
            return row_value(std::move(value));
        }
        return true;
    }

    bool top_value(Scalar value) {
        if (m_key == "format") {
            if (auto* text = std::get_if<std::string>(&value)) {
                format = std::move(*text);
                return true;
            }
            return fail("\"format\" is not a text");
        }
        if (m_key == "version") {
            if (auto* number = std::get_if<std::int64_t>(&value)) {
                version = *number;
                return true;
            }
            return fail("\"version\" is not a whole number");
        }
        if (m_key == "sessions") {
            return fail("\"sessions\" is not a list");
        }
        return true; // "exported_at", and what a later version may add
    }

    bool row_value(Scalar value) {
        const bool is_null = std::holds_alternative<Null>(value);
        if (m_key == "duration_seconds") {
            const auto* number = std::get_if<std::int64_t>(&value);
            if (!is_null && (number == nullptr || *number < 0)) {
                return fail(row_name() + ": \"duration_seconds\" is not a whole number of seconds");
            }
            return true; // worked out again from the times
        }
        if (m_key == "last_heartbeat_time") {
            if (!is_null && !std::holds_alternative<std::string>(value)) {
                return fail(row_name() + ": \"last_heartbeat_time\" is not a text");
            }
            return true; // a closed row's heartbeat is its end
        }
        bool* present = nullptr;
        std::optional<std::string>* field = row_field(present);
        if (field == nullptr) {
            return true;
        }
        if (present != nullptr) {
            *present = true;
        }
        if (auto* text = std::get_if<std::string>(&value)) {
            *field = std::move(*text);
            return true;
        }
        const bool may_be_null = m_key == "window_title" || m_key == "end_time";
        if (is_null && may_be_null) {
            field->reset();
            return true;
        }
        return fail(row_name() + ": \"" + m_key + "\" is not a text");
    }

    bool open(Container container) {
        if (m_skip > 0) {
            ++m_skip;
            return true;
        }
        if (m_levels.empty()) {
            if (container != Container::Object) {
                return fail("The file is not a Lumivane sessions export (it holds no JSON object)");
            }
            m_levels.push_back(Level::Top);
            return true;
        }
        switch (m_levels.back()) {
        case Level::Top:
            if (m_key == "sessions") {
                if (container != Container::Array) {
                    return fail("\"sessions\" is not a list");
                }
                has_sessions = true;
                m_levels.push_back(Level::Sessions);
                return true;
            }
            if (m_key == "format" || m_key == "version") {
                return fail("\"" + m_key + "\" is not a " + (m_key == "format" ? "text" : "whole number"));
            }
            break;
        case Level::Sessions:
            rows.emplace_back();
            if (container != Container::Object) {
                return fail(row_name() + " is not an object");
            }
            m_levels.push_back(Level::Row);
            return true;
        case Level::Row: {
            bool* present = nullptr;
            if (row_field(present) != nullptr || m_key == "duration_seconds" || m_key == "last_heartbeat_time") {
                return fail(row_name() + ": \"" + m_key + "\" is not a " +
                            (m_key == "duration_seconds" ? "whole number of seconds" : "text"));
            }
            break;
        }
        }
        m_skip = 1; // a value under a key that the export does not have
        return true;
    }

    bool close() {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        if (!m_levels.empty()) {
            if (m_levels.back() == Level::Row) {
                const FileRow& row = rows.back();
                const char* missing = !row.has_app ? "app_name" : !row.has_start ? "start_time" : !row.has_end ? "end_time"
                                                                                                              : nullptr;
                if (missing != nullptr) {
                    return fail(row_name() + " has no \"" + missing + "\"");
                }
                if (!row_read()) {
                    return false;
                }
            }
            m_levels.pop_back();
        }
        return true;
    }

    // After each row: a stop ends the reading; now and then, how far it is.
    bool row_read() {
        if (m_control.stop_requested()) {
            stopped = true;
            return false;
        }
        if (rows.size() % kReportRows == 0) {
            const auto position = static_cast<std::int64_t>(m_in.tellg());
            m_control.report(ArchiveProgress::Step::ReadingFile, std::max<std::int64_t>(position, 0), m_size);
        }
        return true;
    }

    const ArchiveControl& m_control;
    std::istream& m_in;
    std::int64_t m_size;
    std::vector<Level> m_levels;
    std::string m_key;
    int m_skip = 0; // nesting depth within a value that is being passed over
};

// A closed row ready to be stored: times in storage form.
struct ImportRow {
    std::string app_name;
    std::optional<std::string> window_title;
    std::string start_time;
    std::string end_time;
    std::int64_t duration = 0;
};

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Checks every row of the file; fills `closed` with the rows to store and counts the open
// ones. The first problem is returned and nothing is kept; a stop ends the check early. Each
// row's texts move on to `closed` or are let go, so that a year's rows are not held twice.
std::optional<std::string> check_rows(std::vector<FileRow>& rows, const DateTime& now, const ArchiveControl& control,
                                      std::vector<ImportRow>& closed, std::int64_t& open_rows, bool& stopped) {
    closed.reserve(rows.size());
    std::int64_t number = 0;
    for (FileRow& row : rows) {
        ++number;
        if (number % kReportRows == 0 && control.stop_requested()) {
            stopped = true;
            return std::nullopt;
        }
        const std::string name = "Session " + std::to_string(number);
        if (!row.app_name || trimmed(*row.app_name).empty()) {
            return name + " has no application name";
        }
        const auto start = parse_timestamp(*row.start_time);
        if (!start) {
            return name + ": the start \"" + *row.start_time + "\" is not a time";
        }
        if (*start > now) {
            return name + " starts in the future (" + *row.start_time + ")";
        }
        if (!row.end_time) {
            ++open_rows;
            continue;
        }
        const auto end = parse_timestamp(*row.end_time);
        if (!end) {
            return name + ": the end \"" + *row.end_time + "\" is not a time";
        }
        if (*end < *start) {
            return name + " ends before it starts";
        }
        if (*end > now) {
            return name + " ends in the future (" + *row.end_time + ")";
        }
        closed.push_back(ImportRow{std::move(*row.app_name), std::move(row.window_title), to_storage_timestamp(*start),
                                   to_storage_timestamp(*end), duration_seconds(*start, *end)});
        row = FileRow{};
    }
    return std::nullopt;
}

// Reads the file into `rows`; the error, or nothing (also when stopped: see `stopped`).
std::optional<std::string> read_export(const std::filesystem::path& source, const ArchiveControl& control,
                                       std::vector<FileRow>& rows, bool& stopped) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        return "Cannot open " + source.string();
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    const std::int64_t bytes = ec ? 0 : static_cast<std::int64_t>(size);
    control.report(ArchiveProgress::Step::ReadingFile, 0, bytes);
    ExportReader reader(control, in, bytes);
    const bool parsed = Json::sax_parse(in, &reader);
    if (reader.stopped) {
        stopped = true;
        return std::nullopt;
    }
    rows = std::move(reader.rows);
    if (reader.error) {
        return reader.error;
    }
    if (!parsed) {
        return std::string("The file is not valid JSON");
    }
    if (reader.format != kSessionExportFormat) {
        return "The file is not a Lumivane sessions export (it has no \"format\": \"" +
               std::string(kSessionExportFormat) + "\")";
    }
    if (reader.version != kSessionExportVersion) {
        return "The export's version " + (reader.version ? std::to_string(*reader.version) : std::string("(none)")) +
               " cannot be read; this version of Lumivane reads version " + std::to_string(kSessionExportVersion);
    }
    if (!reader.has_sessions) {
        return std::string("The file has no \"sessions\" list");
    }
    control.report(ArchiveProgress::Step::ReadingFile, bytes, bytes);
    return std::nullopt;
}

// Whether `row` is stored already.
bool is_stored(sqlite::Statement& stored, const ImportRow& row) {
    stored.reset();
    stored.bind(1, row.start_time).bind(2, row.app_name).bind(3, row.window_title);
    const bool known = stored.step();
    stored.reset(); // the read ends here, before any commit
    return known;
}

// Adds the rows of `closed` that are not stored yet, `chunk_rows` rows of the file at a time; a
// stop is taken between two chunks, and what was committed stays. Each chunk is first checked
// without the write lock (a second import of a file writes nothing at all), then its new rows
// are checked again and stored in one short transaction. After it the lock stays free for a
// moment: SQLite's own wait for a lock tries again after 1, 2, 5, 10, 15, 20 and 25 ms, so a
// writer that came during the chunk (the daemon) finds it free within that pause instead of
// losing the race to the next chunk, time after time, until its time-out.
void store_rows(sqlite::Connection& db, const std::vector<ImportRow>& closed, std::int64_t chunk_rows,
                const ArchiveControl& control, SessionImportResult& result, std::int64_t& handled) {
    sqlite::Statement stored = db.prepare(archive_detail::kStoredSession);
    sqlite::Statement insert =
        db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
                   "last_heartbeat_time) VALUES (?1, ?2, ?3, ?4, ?5, ?4)");
    const auto total = static_cast<std::int64_t>(closed.size());
    const std::int64_t chunk = std::max<std::int64_t>(chunk_rows, 1);
    std::vector<const ImportRow*> candidates;
    while (true) {
        control.report(ArchiveProgress::Step::StoringSessions, handled, total);
        if (handled == total) {
            return;
        }
        if (control.stop_requested()) {
            result.stopped = true;
            return;
        }
        const std::int64_t end = std::min(handled + chunk, total);
        candidates.clear();
        {
            sqlite::Transaction read(db); // one snapshot for the chunk's checks
            for (std::int64_t i = handled; i < end; ++i) {
                const ImportRow& row = closed[static_cast<std::size_t>(i)];
                if (!is_stored(stored, row)) {
                    candidates.push_back(&row);
                }
            }
            read.commit();
        }
        if (!candidates.empty()) {
            std::int64_t added = 0;
            sqlite::Transaction transaction(db, "BEGIN IMMEDIATE");
            for (const ImportRow* row : candidates) {
                if (is_stored(stored, *row)) {
                    continue; // stored meanwhile, or met earlier in this chunk
                }
                insert.reset();
                insert.bind(1, row->app_name).bind(2, row->window_title).bind(3, row->start_time);
                insert.bind(4, row->end_time).bind(5, row->duration).run();
                ++added;
            }
            transaction.commit();
            result.added += added;
            if (end < total) {
                std::this_thread::sleep_for(kLockPause);
            }
        }
        handled = end;
    }
}

} // namespace

std::optional<std::string> backup_database_file(const std::filesystem::path& database,
                                                const std::filesystem::path& target, const ArchiveControl& control) {
    if (!file_exists(database)) {
        return not_found(database);
    }
    std::error_code ec;
    if (std::filesystem::equivalent(database, target, ec)) {
        return std::string("The backup cannot replace the database itself: choose another file");
    }
    return replace_file_atomically(target, [&](const std::filesystem::path& temp) -> std::optional<std::string> {
        try {
            sqlite::Connection source(database, sqlite::Connection::Mode::ReadOnly);
            source.busy_timeout(kBusyTimeoutMs, control.stop);
            sqlite::Connection copy(temp);
            copy.busy_timeout(kBusyTimeoutMs, control.stop);
            // The copy goes in steps, so it can be stopped and tell how far it is. One read
            // transaction over all of them keeps the source's state as it was at the first: a
            // write by the daemon meanwhile would otherwise start the copy over.
            sqlite::Transaction read(source);
            const std::int64_t page_size = source.query_int("PRAGMA page_size");
            control.report(ArchiveProgress::Step::CopyingDatabase, 0,
                           source.query_int("PRAGMA page_count") * page_size);
            const bool complete =
                sqlite::backup_database(source, copy, kBackupPagesPerStep, [&](int remaining, int total) {
                    control.report(ArchiveProgress::Step::CopyingDatabase, (total - remaining) * page_size,
                                   total * page_size);
                    return !control.stop_requested();
                });
            read.commit();
            if (!complete) {
                copy.close();
                remove_with_companions(temp);
                return std::string(kBackupStopped);
            }
            const std::int64_t bytes = copy.query_int("PRAGMA page_count") * page_size;
            // A copy in the source's write-ahead mode would want a log beside it.
            copy.exec("PRAGMA journal_mode=DELETE");
            copy.close();
            control.report(ArchiveProgress::Step::CopyingDatabase, bytes, bytes);
        } catch (const sqlite::Error& e) {
            remove_with_companions(temp);
            return "Cannot write " + target.string() + ": " + e.what();
        }
        // The log and journal of a database being replaced belong to it, not to the copy.
        std::error_code ignored;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::filesystem::path companion = target;
            companion += suffix;
            std::filesystem::remove(companion, ignored);
        }
        return std::nullopt;
    });
}

SessionExportResult export_sessions_json(const std::filesystem::path& database, const std::filesystem::path& target,
                                         const DateTime& now, const ArchiveControl& control) {
    SessionExportResult result;
    if (!file_exists(database)) {
        result.error = not_found(database);
        return result;
    }
    try {
        sqlite::Connection db(database, sqlite::Connection::Mode::ReadOnly);
        db.busy_timeout(kBusyTimeoutMs, control.stop);
        // One read transaction: the count and the rows see one state of the database while the
        // daemon writes.
        sqlite::Transaction read(db);
        const std::int64_t total = db.query_int("SELECT COUNT(*) FROM app_sessions");
        sqlite::Statement rows = db.prepare(kSelectAll);
        control.report(ArchiveProgress::Step::WritingSessions, 0, total);
        result.error = write_stream_atomically(target, [&](std::ostream& out, std::string& error) {
            out << "{\n    \"format\": " << Json(kSessionExportFormat).dump() << ",\n    \"version\": "
                << kSessionExportVersion << ",\n    \"exported_at\": " << Json(to_storage_timestamp(now.to_utc())).dump()
                << ",\n    \"sessions\": [";
            try {
                while (rows.step()) {
                    if (control.stop_requested()) {
                        result.stopped = true;
                        error = kExportStopped;
                        return false;
                    }
                    out << (result.sessions == 0 ? "\n        " : ",\n        ") << row_json(rows);
                    if (++result.sessions % kReportRows == 0) {
                        control.report(ArchiveProgress::Step::WritingSessions, result.sessions, total);
                    }
                }
            } catch (const sqlite::Error& e) {
                // Given up here, so that the unfinished file is removed.
                error = "Cannot read " + database.string() + ": " + e.what();
                return false;
            }
            out << (result.sessions == 0 ? "]\n}\n" : "\n    ]\n}\n");
            return static_cast<bool>(out);
        });
        read.commit();
        if (!result.error) {
            control.report(ArchiveProgress::Step::WritingSessions, result.sessions, result.sessions);
        }
    } catch (const sqlite::Error& e) {
        result.error = "Cannot read " + database.string() + ": " + e.what();
    }
    if (result.error) {
        result.sessions = 0;
    }
    return result;
}

SessionImportResult import_sessions_json(const std::filesystem::path& database, const std::filesystem::path& source,
                                         const DateTime& now, const ArchiveControl& control, std::int64_t chunk_rows) {
    SessionImportResult result;
    std::vector<ImportRow> closed;
    std::int64_t open_rows = 0;
    {
        std::vector<FileRow> rows;
        if (auto error = read_export(source, control, rows, result.stopped)) {
            result.error = std::move(error);
            return result;
        }
        if (result.stopped) {
            return result;
        }
        if (auto error = check_rows(rows, now, control, closed, open_rows, result.stopped)) {
            result.error = std::move(error);
            return result;
        }
        if (result.stopped) {
            return result;
        }
    }
    if (!file_exists(database)) {
        result.error = not_found(database);
        return result;
    }
    std::int64_t handled = 0;
    try {
        sqlite::Connection db(database, sqlite::Connection::Mode::ReadWrite);
        db.busy_timeout(kBusyTimeoutMs, control.stop);
        store_rows(db, closed, chunk_rows, control, result, handled);
    } catch (const sqlite::Error& e) {
        if (control.stop_requested()) {
            result.stopped = true; // the wait for the lock was given up
        } else if (result.added == 0) {
            result.error = "Nothing was imported into " + database.string() + ": " + e.what();
        } else {
            result.error = "The import stopped after adding " + std::to_string(result.added) + " sessions to " +
                           database.string() + ": " + e.what();
        }
    }
    result.skipped = handled - result.added + (handled == static_cast<std::int64_t>(closed.size()) ? open_rows : 0);
    return result;
}

} // namespace lumivane

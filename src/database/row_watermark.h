#pragma once

// How what a repository keeps from the rows read before (the figures of past days, the row
// count) is known to be still true: the store's own write pattern, checked through row ids.
// The daemon, the only writer of sessions, inserts rows with ever larger ids (the table's
// AUTOINCREMENT never gives an id twice; an import adds rows the same way) and changes only
// its open row; closed rows change or go only through the dashboard's resets. So at every
// sync:
//  - the rows with an id above the largest one seen before are the new ones (a range of the
//    row id, usually a row or two);
//  - a reset through any repository of the process drops what was kept;
//  - the file is taken for another one, and what was kept dropped, when another file stands at
//    the path (one moved over it), when its schema changed (SQLite's backup into it), when the
//    main file was written other than by a checkpoint of the write-ahead log that stood beside
//    it at the last sync (a file copied over it), or when the largest id fell, the smallest id
//    changed or the row that had the largest id no longer holds the same start.
// A checkpoint copies the log's pages into the file and leaves the rows as they were; the log
// stays and goes on from there, which its header tells (its first salt grows by one at each
// restart, as its checkpoint number does). The daemon's last checkpoint when it stops leaves no
// log behind, so what was kept is read again after it stops. A change to closed rows made by
// anything else (a hand edit of the file) is not seen.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "database/sqlite.h"
#include "utils/file_identity.h"

namespace lumivane::dashboard_detail {

// Rows were deleted or rewritten through a repository: every repository of the process
// drops what it kept.
void note_rows_rewritten();

// The rows of a repository's database file as of its last sync. Not locked: its owner's lock
// covers it.
class RowWatermark {
public:
    struct Reading {
        std::uint64_t file = 0;       // changes whenever what was kept before no longer holds
        std::uint64_t generation = 0; // of the resets, as the sync saw it
        std::int64_t last = 0;        // the largest id
        // The earliest start of an open row, less a second (the text minimum, which a start
        // with a fraction in the same second can precede); the largest value when none is
        // open, the smallest when a start cannot be read.
        std::int64_t open_since = 0;
    };

    // Reads where the rows stand (index lookups) and takes it as the last sync. `file` is the
    // database's path. Throws sqlite::Error, leaving the last sync as it was.
    const Reading& sync(sqlite::Connection& db, const std::filesystem::path& file);
    // The number of rows at the last sync, counted now when it is not known yet. Call it in
    // the read transaction of the sync. Throws sqlite::Error.
    std::int64_t count(sqlite::Connection& db);

private:
    // The main file and its log as seen from outside: another file at the path, or the same one
    // written by other means than the log.
    struct FileStamp {
        std::optional<FileIdentity> identity;
        std::optional<std::filesystem::file_time_type> written;
        std::uintmax_t size = 0;
        // The write-ahead log beside it, while it has a header: its first salt less its
        // checkpoint number, which stays while the log is the same one.
        std::optional<std::uint32_t> log;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static FileStamp stamp_of(const std::filesystem::path& file);
    // Whether the file at `now` holds the rows of the one at `before` as far as the stamps tell.
    static bool same_file(const FileStamp& before, const FileStamp& now);

    bool m_synced = false;
    Reading m_reading;
    FileStamp m_stamp;
    std::int64_t m_schema = 0;
    std::int64_t m_min_id = 0;
    std::optional<std::string> m_last_start; // of the row with the largest id: the same file, or another
    std::optional<std::int64_t> m_count;     // of the rows, once counted since the file was last taken as new
};

// Where one keeper of figures stands against the watermark: the file and the rows it has
// taken in. Not locked: its owner's lock covers it.
class KeptSince {
public:
    // What was kept at the last advance still holds at `now`.
    bool holds(const RowWatermark::Reading& now) const { return m_synced && now.file == m_reading.file; }
    // The rows with a larger id came after the last advance.
    std::int64_t since() const { return m_reading.last; }
    // Takes `reading` in, once its owner has taken in the new rows (an owner that failed
    // halfway stays where it was, so the next sync starts from there).
    void advance(const RowWatermark::Reading& reading) {
        m_synced = true;
        m_reading = reading;
    }
    // Advanced, and no reset since.
    bool current() const;
    std::int64_t open_since() const { return m_reading.open_since; }

private:
    bool m_synced = false;
    RowWatermark::Reading m_reading;
};

} // namespace lumivane::dashboard_detail

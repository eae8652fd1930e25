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
//  - the largest id falling, the smallest id changing or the row that had the largest id no
//    longer holding the same start (rows deleted, the file replaced by another, also one
//    whose ids have since grown past the old ones) drops what was kept.
// A change to closed rows made by anything else (a hand edit of the file) is not seen.

#include <cstdint>
#include <optional>
#include <string>

#include "database/sqlite.h"

namespace lumivane::dashboard_detail {

// Rows were deleted or rewritten through a repository: every repository of the process
// drops what it kept.
void note_rows_rewritten();

// The ids seen at the last sync. Not locked: its owner's lock covers it.
class RowWatermark {
public:
    // Where the rows stand now against the last sync.
    struct Reading {
        bool kept = false;      // what was kept at the last sync still holds
        std::int64_t since = 0; // the rows with a larger id are new (when kept)
        std::int64_t last = 0;  // the largest id now

    private:
        friend class RowWatermark;
        std::uint64_t generation = 0;
        std::int64_t min_id = 0;
        std::optional<std::string> last_start;
        std::int64_t open_since = 0;
    };

    // Reads the ids (index lookups), changing nothing. Throws sqlite::Error.
    Reading read(sqlite::Connection& db) const;
    // Takes `reading` as the last sync, once its owner has taken in the new rows (an owner that
    // failed halfway leaves the last sync as it was, so the next one starts from there).
    void advance(const Reading& reading);

    // Synced, and no reset since.
    bool current() const;
    // The earliest start of an open row at the last sync, less a second (the text minimum,
    // which a start with a fraction in the same second can precede); the largest value when
    // none is open, the smallest when a start cannot be read.
    std::int64_t open_since() const { return m_open_since; }

private:
    bool m_synced = false;
    std::uint64_t m_generation = 0;
    std::int64_t m_min_id = 0;
    std::int64_t m_max_id = 0;
    std::optional<std::string> m_max_start; // of the row with that id: the same file, or another
    std::int64_t m_open_since = 0;
};

// The number of rows, kept across calls: a reload counts only the new rows.
class KeptCount {
public:
    // The rows of the table now. Throws sqlite::Error. Call it inside a read transaction, so
    // that the ids and the count see the same rows.
    std::int64_t sync(sqlite::Connection& db);

private:
    RowWatermark m_rows;
    std::int64_t m_count = 0;
};

} // namespace lumivane::dashboard_detail

#pragma once

// The rows whose stored duration does not bound their times: a closed row that lasts longer
// than its duration says, or whose end cannot be read (it counts up to now) or has no
// duration, and a row whose times are not in the storage form (their text order is not their
// time order). No writer of this system makes them; a damaged or hand-edited file can. The
// range query finds every other row through text bounds that rest on the longest stored
// duration, and these apart, by their times. They are looked up once per file, through the
// dashboard's index of them (a scan of the table when the file has none), and then among each
// block of new ids; a hand edit that makes an older row one of them is not seen, as the kept
// days do not see it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/row_watermark.h"
#include "database/sqlite_db.h"

namespace lumivane::dashboard_detail {

// Not locked: its owner's lock covers it.
class UnboundedRows {
public:
    // Brings the rows up to date with the file as `rows` found it: all of them again for
    // another file, else those among the new rows. Throws sqlite::Error.
    void sync(sqlite::Connection& db, const RowWatermark::Reading& rows);

    bool empty() const { return m_ids.empty(); }
    bool contains(std::int64_t id) const;
    // The ids of those whose times may overlap [from, to) (microseconds), by ascending start.
    std::vector<std::int64_t> overlapping(std::int64_t from, std::int64_t to) const;
    // The largest of their stored ends, an open row's start standing in, in text order; the
    // open ones are read again now. Throws sqlite::Error.
    std::optional<std::string> latest_end(sqlite::Connection& db) const;
    std::size_t size() const { return m_ids.size(); }

private:
    // A row found by its times: start and end in microseconds, the end the largest value while
    // it moves with the current time or cannot be read.
    struct Row {
        std::int64_t start;
        std::int64_t end;
        std::int64_t id;
    };
    void clear();
    // Takes the row in when its duration does not bound it.
    void consider(std::int64_t id, std::string_view start, std::optional<std::string_view> end,
                  std::optional<std::int64_t> duration);

    KeptSince m_synced;
    std::vector<Row> m_ending;   // with an end that was read, by start
    std::vector<Row> m_unending; // by start
    std::int64_t m_longest = 0;  // the longest of m_ending
    std::vector<std::int64_t> m_ids;
    std::vector<std::int64_t> m_open_ids; // those without an end: theirs can still come
    std::optional<std::string> m_latest;  // the largest stored end among the others
};

} // namespace lumivane::dashboard_detail

#include "database/unbounded_rows.h"

#include <algorithm>
#include <limits>

#include "database/dashboard_internal.h"
#include "database/read_statements.h"

namespace lumivane::dashboard_detail {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// A bounded row lasts at most its duration and two seconds: two seconds are a little more than
// the index's test allows, whose times SQLite holds to the millisecond.
constexpr std::int64_t kSlackMicros = 2 * kMicrosPerSecond;

std::optional<std::string_view> text_or_null(const sqlite::Statement& stmt, int column) {
    return stmt.is_null(column) ? std::nullopt : std::optional<std::string_view>(stmt.column_text_view(column));
}

void insert_sorted(std::vector<std::int64_t>& ids, std::int64_t id) {
    ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
}

} // namespace

void UnboundedRows::clear() {
    m_ending.clear();
    m_unending.clear();
    m_longest = 0;
    m_ids.clear();
    m_open_ids.clear();
    m_latest.reset();
}

void UnboundedRows::sync(sqlite::Connection& db, const RowWatermark::Reading& rows) {
    const bool all = !m_synced.holds(rows);
    if (!all && rows.last <= m_synced.since()) {
        return;
    }
    sqlite::Statement stmt;
    if (all) {
        clear();
        try {
            stmt = db.prepare(statements::unbounded_rows());
        } catch (const sqlite::Error&) {
            // A file without the index (one that could not be written): every row once.
            stmt = db.prepare(statements::kEveryRowsTimes);
        }
        stmt.bind(1, rows.last);
    } else {
        stmt = db.prepare(statements::kNewRowsTimes);
        stmt.bind(1, m_synced.since()).bind(2, rows.last);
    }
    while (stmt.step()) {
        consider(stmt.column_int64(0), stmt.column_text_view(1), text_or_null(stmt, 2),
                 stmt.is_null(3) ? std::nullopt : std::optional<std::int64_t>(stmt.column_int64(3)));
    }
    m_synced.advance(rows);
}

void UnboundedRows::consider(std::int64_t id, std::string_view start, std::optional<std::string_view> end,
                             std::optional<std::int64_t> duration) {
    const auto stored_start = read_storage_micros(start);
    if (stored_start && !end) {
        return; // an open row the range query finds by its start
    }
    const auto stored_end = end ? read_storage_micros(*end) : std::nullopt;
    // Compared in whole seconds (the time beyond the slack rounded up), so that a duration of
    // any size can be taken.
    if (stored_start && stored_end && duration &&
        *duration >= -floor_div(kSlackMicros - (*stored_end - *stored_start), kMicrosPerSecond)) {
        return;
    }
    insert_sorted(m_ids, id);
    if (end) {
        if (!m_latest || *end > *m_latest) {
            m_latest = std::string(*end);
        }
    } else {
        insert_sorted(m_open_ids, id);
    }
    const auto any_start = stored_start ? stored_start : read_timestamp_micros(start);
    if (!any_start) {
        return; // the row reader drops it
    }
    // An open row and an end that cannot be read (or is empty) end at the current time at most.
    const auto any_end = stored_end ? stored_end : (end ? read_timestamp_micros(*end) : std::nullopt);
    const Row row{*any_start, any_end ? std::max(*any_end, *any_start) : kNever, id};
    std::vector<Row>& rows = any_end ? m_ending : m_unending;
    rows.insert(std::upper_bound(rows.begin(), rows.end(), row.start,
                                 [](std::int64_t at, const Row& r) { return at < r.start; }),
                row);
    if (any_end) {
        m_longest = std::max(m_longest, row.end - row.start);
    }
}

bool UnboundedRows::contains(std::int64_t id) const {
    return std::binary_search(m_ids.begin(), m_ids.end(), id);
}

std::vector<std::int64_t> UnboundedRows::overlapping(std::int64_t from, std::int64_t to) const {
    std::vector<Row> found;
    const auto starts_before = [](const std::vector<Row>& rows, std::int64_t at) {
        return std::lower_bound(rows.begin(), rows.end(), at, [](const Row& r, std::int64_t t) { return r.start < t; });
    };
    // A row with an end overlaps only when it starts at most the longest of them before `from`.
    const std::int64_t earliest = from > std::numeric_limits<std::int64_t>::min() + m_longest ? from - m_longest : from;
    for (auto it = starts_before(m_ending, earliest); it != m_ending.end() && it->start < to; ++it) {
        if (it->end > from) {
            found.push_back(*it);
        }
    }
    for (auto it = m_unending.begin(); it != m_unending.end() && it->start < to; ++it) {
        found.push_back(*it);
    }
    std::stable_sort(found.begin(), found.end(), [](const Row& a, const Row& b) { return a.start < b.start; });
    std::vector<std::int64_t> ids;
    ids.reserve(found.size());
    for (const Row& row : found) {
        ids.push_back(row.id);
    }
    return ids;
}

std::optional<std::string> UnboundedRows::latest_end(sqlite::Connection& db) const {
    std::optional<std::string> latest = m_latest;
    if (m_open_ids.empty()) {
        return latest;
    }
    sqlite::Statement stmt = db.prepare(statements::kStoredEndById);
    for (const std::int64_t id : m_open_ids) {
        stmt.reset();
        stmt.bind(1, id);
        if (stmt.step() && !stmt.is_null(0) && (!latest || stmt.column_text_view(0) > *latest)) {
            latest = stmt.column_text(0);
        }
    }
    return latest;
}

} // namespace lumivane::dashboard_detail

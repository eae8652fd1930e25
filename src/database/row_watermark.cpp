#include "database/row_watermark.h"

#include <atomic>
#include <limits>

#include "database/dashboard_internal.h"
#include "database/read_statements.h"

namespace lumivane::dashboard_detail {
namespace {

std::atomic<std::uint64_t> g_rows_rewritten{0};

} // namespace

void note_rows_rewritten() {
    g_rows_rewritten.fetch_add(1);
}

RowWatermark::Reading RowWatermark::read(sqlite::Connection& db) const {
    // The counter first: a reset that ends while the ids are read is seen at the next sync.
    Reading now;
    now.generation = g_rows_rewritten.load();
    sqlite::Statement stmt = statements::prepare(db, statements::kRowIdsSync);
    stmt.bind(1, m_max_id);
    stmt.step();
    const bool empty = stmt.is_null(1);
    now.min_id = empty ? 0 : stmt.column_int64(0);
    now.last = empty ? 0 : stmt.column_int64(1);
    if (stmt.is_null(2)) {
        now.open_since = std::numeric_limits<std::int64_t>::max();
    } else if (const auto open = read_timestamp_micros(stmt.column_text_view(2))) {
        now.open_since = *open - kMicrosPerSecond;
    } else {
        now.open_since = std::numeric_limits<std::int64_t>::min();
    }
    // The row last seen with the largest id still there as it was: a file replaced by another
    // (an older copy, or a new database) whose ids have since grown past it has other rows.
    const auto text_or_null = [&](int column) {
        return stmt.is_null(column) ? std::nullopt : std::optional<std::string>(stmt.column_text(column));
    };
    const bool same_last_row = m_max_id == 0 || (stmt.column_int64(3) != 0 && text_or_null(4) == m_max_start);
    now.last_start = text_or_null(5);
    now.since = m_max_id;
    now.kept = m_synced && now.generation == m_generation && now.last >= m_max_id && now.min_id == m_min_id &&
               same_last_row;
    return now;
}

void RowWatermark::advance(const Reading& reading) {
    m_synced = true;
    m_generation = reading.generation;
    m_min_id = reading.min_id;
    m_max_id = reading.last;
    m_max_start = reading.last_start;
    m_open_since = reading.open_since;
}

bool RowWatermark::current() const {
    return m_synced && g_rows_rewritten.load() == m_generation;
}

std::int64_t KeptCount::sync(sqlite::Connection& db) {
    const RowWatermark::Reading rows = m_rows.read(db);
    if (!rows.kept) {
        sqlite::Statement all = db.prepare(statements::kRowCount);
        all.step();
        m_count = all.column_int64(0);
    } else if (rows.last > rows.since) {
        sqlite::Statement added = db.prepare(statements::kNewRowCount);
        added.bind(1, rows.since);
        added.step();
        m_count += added.column_int64(0);
    }
    m_rows.advance(rows);
    return m_count;
}

} // namespace lumivane::dashboard_detail

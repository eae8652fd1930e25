#include "database/kept_days.h"

#include <algorithm>
#include <limits>

#include "database/read_statements.h"

namespace lumivane::dashboard_detail {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Past days of several years of custom report ranges; beyond that the kept days start over.
constexpr std::size_t kMaxKeptDays = 4000;
// About a year of heavy use's distinct titles, several times over; a larger table starts over.
constexpr std::size_t kMaxNamingEntries = 100'000;
// The exclusion lists whose days are kept.
constexpr std::size_t kKeptLists = 2;

constexpr std::string_view kNewRowsQuery = "SELECT start_time, end_time FROM app_sessions WHERE id > ?";

// Rows read per chunk of days, before the state's lock is let go for the other callers.
constexpr std::int64_t kRowsPerChunk = 12'000;
constexpr std::int64_t kMaxChunkDays = 4096;

} // namespace

void KeptDays::sync(sqlite::Connection& db, const RowWatermark::Reading& rows) {
    if (!m_rows.holds(rows)) {
        m_days.clear();
    } else if (rows.last > m_rows.since()) {
        sqlite::Statement added = db.prepare(kNewRowsQuery);
        added.bind(1, m_rows.since());
        while (added.step() && !m_days.empty()) {
            const auto start = read_timestamp_micros(added.column_text_view(0));
            if (!start) {
                m_days.clear();
                break;
            }
            const auto end = added.is_null(1) ? std::nullopt : read_timestamp_micros(added.column_text_view(1));
            forget_touched(*start, end ? std::max(*end, *start) : kNever);
        }
    }
    m_rows.advance(rows);
}

void KeptDays::forget_touched(std::int64_t start, std::int64_t end) {
    // Days that start within a day before the row's start, up to its end.
    auto it = m_days.lower_bound(start - kMicrosPerDay + 1);
    while (it != m_days.end() && it->first < end) {
        it = m_days.erase(it);
    }
}

const DayPtr* KeptDays::find(std::int64_t start) const {
    const auto it = m_days.find(start);
    return it == m_days.end() ? nullptr : &it->second;
}

void KeptDays::keep(std::int64_t start, const DayPtr& day, std::int64_t now) {
    const std::int64_t end = start + kMicrosPerDay;
    if (!m_rows.current() || (day && !day->settled) || end > now || end > m_rows.open_since()) {
        return;
    }
    if (m_days.size() >= kMaxKeptDays) {
        m_days.clear();
    }
    m_days.insert_or_assign(start, day);
}

std::shared_ptr<KeptDays> RepositoryState::kept_for(const SettingsValue& exclusions) {
    auto it = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k->exclusions() == exclusions; });
    std::shared_ptr<KeptDays> found;
    if (it != kept.end() && (*it)->naming().size() <= kMaxNamingEntries) {
        found = *it;
    } else {
        // Callers still holding the old one keep it alive, and their names stay valid.
        found = std::make_shared<KeptDays>(exclusions);
    }
    if (it != kept.end()) {
        kept.erase(it);
    }
    kept.insert(kept.begin(), found);
    if (kept.size() > kKeptLists) {
        kept.resize(kKeptLists);
    }
    return found;
}

void RepositoryState::clear() {
    cache.clear();
    kept.clear();
    today_sessions = 0;
}

Days day_figures(RepositoryState& state, SettingsManager& settings, sqlite::Connection& db, std::int64_t first_start,
                 std::int64_t count, const DateTime& now) {
    std::unique_lock lock(state.mutex);
    Days result{state.kept_for(settings.get_excluded_applications()),
                std::vector<DayPtr>(static_cast<std::size_t>(count))};
    KeptDays& kept = *result.owner;
    const RowWatermark::Reading& rows = state.rows.sync(db, state.database);
    kept.sync(db, rows);
    state.unbounded.sync(db, rows);
    // A range longer than the kept days can hold (a custom range over centuries) is read
    // afresh each time instead of pushing out every day kept for the pages.
    const bool keep_days = count <= static_cast<std::int64_t>(kMaxKeptDays);
    std::vector<std::int64_t> missing;
    for (std::int64_t i = 0; i < count; ++i) {
        if (const DayPtr* day = kept.find(first_start + i * kMicrosPerDay)) {
            result.days[static_cast<std::size_t>(i)] = *day;
        } else {
            missing.push_back(i);
        }
    }
    // Runs of missing days, read in chunks of about kRowsPerChunk rows; between chunks
    // another caller may take the lock (the days read so far are this call's own).
    std::int64_t chunk_days = 7;
    for (std::size_t m = 0; m < missing.size();) {
        std::size_t run_end = m + 1;
        while (run_end < missing.size() && missing[run_end] == missing[run_end - 1] + 1 &&
               static_cast<std::int64_t>(run_end - m) < chunk_days) {
            ++run_end;
        }
        const std::int64_t first = missing[m];
        const std::int64_t days = static_cast<std::int64_t>(run_end - m);
        const std::int64_t from = first_start + first * kMicrosPerDay;
        RowReader reader(settings, now, kept.naming());
        DayBuilder builder(from, days);
        RangeQuery query(db, from, from + days * kMicrosPerDay, reader, state.unbounded);
        while (const ParsedRow* row = query.next()) {
            builder.add(*row);
        }
        const std::int64_t rows = builder.rows_read();
        std::vector<DayPtr> built = builder.finish();
        for (std::int64_t i = 0; i < days; ++i) {
            DayPtr& day = built[static_cast<std::size_t>(i)];
            if (keep_days) {
                kept.keep(from + i * kMicrosPerDay, day, reader.now_micros());
            }
            result.days[static_cast<std::size_t>(first + i)] = std::move(day);
        }
        m = run_end;
        const std::int64_t per_day = std::max<std::int64_t>(rows / days, 1);
        chunk_days = std::clamp<std::int64_t>(kRowsPerChunk / per_day, 1, kMaxChunkDays);
        if (m < missing.size()) {
            lock.unlock();
            lock.lock();
        }
    }
    return result;
}

RowScan::RowScan(RepositoryState& state, SettingsManager& settings, sqlite::Connection& db, std::int64_t from,
                 std::int64_t to, const DateTime& now)
    : m_lock(state.mutex), m_kept(state.kept_for(settings.get_excluded_applications())),
      m_reader(settings, now, m_kept->naming()), m_query(db, from, to, m_reader, synced_unbounded(state, db)) {}

const UnboundedRows& RowScan::synced_unbounded(RepositoryState& state, sqlite::Connection& db) {
    state.unbounded.sync(db, state.rows.sync(db, state.database));
    return state.unbounded;
}

} // namespace lumivane::dashboard_detail

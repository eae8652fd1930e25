// Today's timeline: stored sessions clipped to the local day, newest first.

#include "database/dashboard.h"
#include "database/dashboard_internal.h"

namespace lumivane {

using namespace dashboard_detail;

namespace dashboard_detail {

Date local_date(const DateTime& local_now) {
    const CivilTime c = local_now.civil();
    return Date(c.year, c.month, c.day);
}

std::vector<TimelineSession> clip_sessions(const std::vector<ParsedRow>& rows, const DateTime& from,
                                           const DateTime& to) {
    const double lo = from.unix_seconds();
    const double hi = to.unix_seconds();
    std::vector<TimelineSession> sessions;
    sessions.reserve(rows.size());
    for (const ParsedRow& row : rows) {
        const auto part = clip(row.start, row.end, lo, hi);
        if (!part) {
            continue;
        }
        // Whole seconds from the microsecond instants: epoch seconds in a double carry
        // too few digits for a fraction to survive subtraction exactly.
        const DateTime start = DateTime::from_unix_seconds(part->start);
        const DateTime end = DateTime::from_unix_seconds(part->end);
        const std::int64_t seconds = duration_seconds(start, end);
        if (seconds < 1) {
            continue;
        }
        sessions.push_back(
            TimelineSession{std::string(row.app_name), std::string(row.window_title), start, end, seconds});
    }
    return sessions;
}

} // namespace dashboard_detail

ReadResult<std::vector<TimelineSession>> DashboardRepository::load_timeline_sessions() {
    if (!database_exists()) {
        return {{}, read_missing()};
    }
    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const auto [day_start, day_end] = _local_day_bounds(local_date(local_now), local_now);
    RowReader reader = row_reader(now_utc);
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        return {clip_sessions(query_range(db, day_start, day_end, RowOrder::Descending, reader), day_start, day_end),
                read_ok()};
    } catch (const std::exception& error) {
        return {{}, read_failed(error)};
    }
}

} // namespace lumivane

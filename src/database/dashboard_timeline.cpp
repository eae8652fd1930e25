// Today's timeline: stored sessions clipped to the local day, newest first.

#include <algorithm>
#include <string>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/kept_days.h"

namespace lumivane {

using namespace dashboard_detail;

namespace dashboard_detail {

Date local_date(const DateTime& local_now) {
    const CivilTime c = local_now.civil();
    return Date(c.year, c.month, c.day);
}

std::vector<TimelineSession> clipped_sessions(RowScan& rows, std::int64_t from, std::int64_t to, bool newest_first,
                                              std::size_t& expected) {
    std::vector<TimelineSession> sessions;
    // Made at about its final size at once: growing it step by step would copy every
    // session several times and touch fresh memory on each step.
    sessions.reserve(expected + expected / 8 + 16);
    while (const ParsedRow* row = rows.next()) {
        const std::int64_t start = std::max(row->start, from);
        const std::int64_t end = std::min(row->end, to);
        const std::int64_t seconds = end > start ? whole_seconds(end - start) : 0;
        if (seconds >= 1) {
            sessions.push_back(TimelineSession{*row->display_name, std::string(row->window_title),
                                               DateTime::from_utc_micros(start), DateTime::from_utc_micros(end),
                                               seconds});
        }
    }
    expected = sessions.size();
    if (newest_first) {
        std::reverse(sessions.begin(), sessions.end());
    }
    return sessions;
}

} // namespace dashboard_detail

ReadResult<std::vector<TimelineSession>> DashboardRepository::load_timeline_sessions() {
    if (!database_exists()) {
        return {{}, read_missing(Operation::Timeline)};
    }
    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const auto [day_start, day_end] = local_day_bounds(local_date(local_now), local_now);
    const std::int64_t from = day_start.utc_micros();
    const std::int64_t to = day_end.utc_micros();
    std::vector<TimelineSession> sessions;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        RowScan rows(state(), settings(), db, from, to, now_utc);
        sessions = clipped_sessions(rows, from, to, true, state().today_sessions); // the newest stored start first
    } catch (const std::exception& error) {
        return {{}, read_failed(Operation::Timeline, error)};
    }
    return {std::move(sessions), read_ok(Operation::Timeline)};
}

} // namespace lumivane

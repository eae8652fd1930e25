// Today's insights, on sessions merged by merge_consecutive_sessions.

#include <algorithm>
#include <array>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/kept_days.h"
#include "utils/grouping.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

// Seconds of each session in each local hour. Every session is read in the offset in
// force at its start, also past a daylight-saving change inside it.
std::vector<std::int64_t> hourly_split(const std::vector<TimelineSession>& sessions) {
    std::vector<std::int64_t> hours(24, 0);
    for (const TimelineSession& s : sessions) {
        const std::int64_t offset =
            static_cast<std::int64_t>(local_offset_at(s.start_time)) * DateTime::kMicrosPerSecond;
        const std::int64_t end = s.end_time.utc_micros();
        std::int64_t current = s.start_time.utc_micros();
        while (current < end) {
            const std::int64_t local_hour = floor_div(current + offset, kMicrosPerHour);
            const std::int64_t next_mark = (local_hour + 1) * kMicrosPerHour - offset;
            const std::int64_t piece_end = std::min(next_mark, end);
            const std::int64_t hour_of_day = local_hour % 24 < 0 ? local_hour % 24 + 24 : local_hour % 24;
            hours[static_cast<std::size_t>(hour_of_day)] += (piece_end - current) / DateTime::kMicrosPerSecond;
            current = piece_end;
        }
    }
    return hours;
}

// Whether any row starts before `bound`, through the index on the start times.
bool any_row_before(sqlite::Connection& db, const DateTime& bound) {
    sqlite::Statement stmt = db.prepare("SELECT EXISTS (SELECT 1 FROM app_sessions WHERE start_time < ?)");
    stmt.bind(1, to_storage_timestamp(bound));
    return stmt.step() && stmt.column_int64(0) != 0;
}

std::int64_t switches(std::int64_t groups) {
    return groups > 0 ? groups - 1 : 0;
}

} // namespace

ReadResult<std::optional<InsightsData>> DashboardRepository::load_insights_data() {
    if (!database_exists()) {
        return {std::nullopt, read_missing(Operation::Insights)};
    }
    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const Date today = local_date(local_now);
    const auto [today_start, today_end] = local_day_bounds(today, local_now);
    const DateTime yesterday_start = local_day_bounds(today.plus_days(-1), local_now).first;

    const std::int64_t from = today_start.utc_micros();
    const std::int64_t to = today_end.utc_micros();
    std::vector<TimelineSession> today_sessions;
    std::int64_t yesterday_groups = 0;
    bool tracked_before_today = false;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        {
            RowScan rows(state(), settings(), db, from, to, now_utc);
            today_sessions = clipped_sessions(rows, from, to, false, state().today_sessions);
        }
        if (today_sessions.empty()) {
            return {std::nullopt, read_ok(Operation::Insights)};
        }
        // Yesterday counts only its merged sessions, which its day's figures carry.
        const Days yesterday = day_figures(state(), settings(), db, yesterday_start.utc_micros(), 1, now_utc);
        yesterday_groups = or_empty(yesterday.days.front()).merged_sessions;
        // Yesterday's sessions answer it without another query.
        tracked_before_today = yesterday_groups > 0 || any_row_before(db, today_start);
    } catch (const std::exception& error) {
        return {std::nullopt, read_failed(Operation::Insights, error)};
    }

    const std::vector<TimelineSession> groups = merge_consecutive_sessions(today_sessions);

    // Per application, in the order of its first group.
    std::vector<AppUsageSummary> per_app;
    TextMap<std::size_t> index;
    std::int64_t total = 0;
    const TimelineSession* longest = nullptr;
    for (const TimelineSession& group : groups) {
        const auto [it, added] = index.try_emplace(group.app_name, per_app.size());
        if (added) {
            per_app.push_back(AppUsageSummary{group.app_name, 0});
        }
        per_app[it->second].duration_seconds += group.duration_seconds;
        total += group.duration_seconds;
        if (longest == nullptr || group.duration_seconds > longest->duration_seconds) {
            longest = &group;
        }
    }
    const AppUsageSummary* most_used = &per_app.front();
    for (const AppUsageSummary& app : per_app) {
        if (app.duration_seconds > most_used->duration_seconds) {
            most_used = &app;
        }
    }

    std::vector<std::int64_t> hourly = hourly_split(today_sessions);
    const auto peak = std::max_element(hourly.begin(), hourly.end()); // the first of equal maxima
    const std::int64_t peak_seconds = *peak;
    const std::int64_t peak_hour = peak_seconds > 0 ? peak - hourly.begin() : 0;

    const auto group_count = static_cast<std::int64_t>(groups.size());
    InsightsData insights{
        .most_used_app_name = most_used->app_name,
        .most_used_app_duration = most_used->duration_seconds,
        .most_used_app_percentage = total > 0 ? most_used->duration_seconds * 100 / total : 0,
        .peak_hour_start = peak_hour,
        .peak_hour_duration = hourly[static_cast<std::size_t>(peak_hour)],
        .longest_session_app = longest->app_name,
        .longest_session_duration = longest->duration_seconds,
        .switches_today = switches(group_count),
        .switches_yesterday =
            yesterday_groups > 0 ? std::optional<std::int64_t>(switches(yesterday_groups)) : std::nullopt,
        .usage_distribution = longest_first(per_app),
        .hourly_activity = std::move(hourly),
        .total_sessions_today = group_count,
        .avg_session_length_seconds = total / group_count,
        .most_active_app = most_used->app_name,
        .total_active_hours = round_to(static_cast<double>(total) / 3600.0, 1),
        .longest_focus_period_seconds = longest->duration_seconds,
        .category_breakdown = category_breakdown(per_app, total),
        .tracked_before_today = tracked_before_today,
    };
    return {std::move(insights), read_ok(Operation::Insights)};
}

} // namespace lumivane

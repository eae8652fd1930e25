#pragma once

// The records that the analytics hand to the dashboard's pages. Pages draw these and
// never see a database row. Each record is a value built whole, with every field
// given, and not changed afterwards: a consumer that needs another value builds a new
// record from the old one. Durations are whole seconds, never negative; application
// names are display names (normalize_app_name), titles the stored titles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/read_status.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {

// One application's time in a period.
struct AppUsageSummary {
    std::string app_name;
    std::int64_t duration_seconds;

    friend bool operator==(const AppUsageSummary&, const AppUsageSummary&) = default;
};

// One application on the Applications page.
struct AppDetailedStats {
    std::string app_name;
    std::int64_t duration_seconds;       // union of its intervals in the range, at least 1
    std::int64_t session_count;          // stored rows of it that overlap the range
    std::int64_t avg_session_seconds;    // duration_seconds / session_count, rounded down
    std::optional<DateTime> last_active; // latest end in the range, local time

    friend bool operator==(const AppDetailedStats&, const AppDetailedStats&) = default;
};

// One local calendar day.
struct DailyUsageSummary {
    Date day;
    std::string label;             // "%a\n%d", or "%d/%m" for report ranges of more than 7 days
    std::int64_t duration_seconds; // union of every application's intervals in the day

    friend bool operator==(const DailyUsageSummary&, const DailyUsageSummary&) = default;
};

// The open session as the dashboard shows it.
struct ActiveAppStatus {
    std::string app_name;
    std::string window_title;     // possibly empty
    DateTime started_at;          // as stored (UTC)
    std::int64_t elapsed_seconds; // from started_at to the query, truncated

    friend bool operator==(const ActiveAppStatus&, const ActiveAppStatus&) = default;
};

// One session on the timeline, and the unit of grouping.
struct TimelineSession {
    std::string app_name;
    std::string window_title;      // empty for a merged group
    DateTime start_time;           // clipped to the local day, UTC
    DateTime end_time;             // clipped to the local day, UTC; the query's moment for an open row
    std::int64_t duration_seconds; // for a merged group, the sum of its members' durations

    friend bool operator==(const TimelineSession&, const TimelineSession&) = default;
};

// One category's share of a period: its seconds and its percent of the period.
struct CategoryShare {
    std::string category;
    std::int64_t seconds;
    std::int64_t percent;

    friend bool operator==(const CategoryShare&, const CategoryShare&) = default;
};

// Everything one refresh of the Dashboard page shows.
struct DashboardSnapshot {
    std::int64_t total_today_seconds;     // union of all intervals in the day
    std::int64_t total_yesterday_seconds; // the same for the day before
    std::int64_t total_last7days_seconds; // sum of the seven weekly_days values
    std::int64_t total_today_sessions;    // stored rows that overlap the day
    // For the Week view: stored rows that overlap the seven days, and the seven-day time
    // of the application used most over them (0 when none).
    std::int64_t total_last7days_sessions;
    std::int64_t top_app_last7days_seconds;
    std::optional<ActiveAppStatus> active_app;
    std::vector<AppUsageSummary> top_apps;      // the first 5 of all_apps
    std::vector<AppUsageSummary> all_apps;      // at least 1 s in the day, longest first
    std::vector<std::string> hourly_labels;     // "00" .. "23"
    std::vector<double> hourly_values;          // hours of use per local hour, 2 decimals
    std::vector<std::int64_t> hourly_seconds;   // the same hours in whole seconds, unrounded
    std::vector<std::string> weekly_labels;     // labels of weekly_days
    std::vector<double> weekly_values;          // weekly_days in hours, 2 decimals
    std::vector<DailyUsageSummary> weekly_days; // the six days before the day and the day, oldest first
    DateTime last_refreshed;                    // the day at the query's local time of day
    std::string status_message;                 // the text of the read status
    ReadState read_state = ReadState::Read;

    ReadStatus status() const { return {read_state, status_message}; }

    // No data: zero totals, empty lists, 24 zero hours, and today's local time as
    // last_refreshed (whatever day was asked for).
    static DashboardSnapshot empty(ReadStatus status, const Clock& clock = system_clock());

    friend bool operator==(const DashboardSnapshot&, const DashboardSnapshot&) = default;
};

// Today's insights.
struct InsightsData {
    std::string most_used_app_name;
    std::int64_t most_used_app_duration;
    std::int64_t most_used_app_percentage; // share of the day's summed time, rounded down
    std::int64_t peak_hour_start;          // local hour 0..23; 0 when no hour has any use
    std::int64_t peak_hour_duration;
    std::string longest_session_app;
    std::int64_t longest_session_duration;
    std::int64_t switches_today;                    // grouped sessions minus one, at least 0
    std::optional<std::int64_t> switches_yesterday; // none when yesterday has no sessions
    std::vector<AppUsageSummary> usage_distribution;
    std::vector<std::int64_t> hourly_activity; // 24 values, seconds per local hour
    std::int64_t total_sessions_today;
    std::int64_t avg_session_length_seconds;
    std::string most_active_app;
    double total_active_hours; // 1 decimal
    std::int64_t longest_focus_period_seconds;
    std::vector<CategoryShare> category_breakdown;
    // Whether any session is stored from before today: with none, today is the first day
    // of tracking, rather than a day after a day off.
    bool tracked_before_today = false;

    friend bool operator==(const InsightsData&, const InsightsData&) = default;
};

// The figures of a report range.
struct ReportsData {
    std::int64_t total_screen_time_seconds;
    std::int64_t total_sessions;
    std::string most_used_app_name; // "—" when there is none
    std::int64_t most_used_app_duration;
    std::string most_active_day_label; // "%A, %b %d"
    std::int64_t most_active_day_seconds;
    std::vector<DailyUsageSummary> daily_usage;
    std::vector<AppUsageSummary> app_usage;
    std::vector<CategoryShare> category_breakdown;

    friend bool operator==(const ReportsData&, const ReportsData&) = default;
};

// "00" to "23", the labels of the hourly values.
std::vector<std::string> hour_labels();

// One stored row as text.
struct SessionRecord {
    std::string app_name;
    std::string window_title;
    std::string start_time;
    std::optional<std::string> end_time;
    std::optional<std::int64_t> duration_seconds;

    friend bool operator==(const SessionRecord&, const SessionRecord&) = default;
};

} // namespace lumivane

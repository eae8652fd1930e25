/*
 * Builds the hour labels and the snapshot shown when there is no data.
 */
#include "models/dashboard.h"

#include <utility>

namespace lumivane {

std::vector<std::string> hour_labels() {
    std::vector<std::string> labels;
    labels.reserve(24);
    for (int h = 0; h < 24; ++h) {
        // Division and remainder give the two digits: 7 becomes "07" and 23 becomes "23".
        labels.push_back({static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10)});
    }
    return labels;
}

// The 24 zeros need round brackets, since braces would make a list of the two values 24 and 0.
// Only the message is moved out of status, so its state can still be read.
DashboardSnapshot DashboardSnapshot::empty(ReadStatus status, const Clock& clock) {
    return DashboardSnapshot{
        .total_today_seconds = 0,
        .total_yesterday_seconds = 0,
        .total_last7days_seconds = 0,
        .total_today_sessions = 0,
        .total_last7days_sessions = 0,
        .top_app_last7days_seconds = 0,
        .active_app = std::nullopt,
        .top_apps = {},
        .all_apps = {},
        .hourly_labels = hour_labels(),
        .hourly_values = std::vector<double>(24, 0.0),
        .hourly_seconds = std::vector<std::int64_t>(24, 0),
        .weekly_labels = {},
        .weekly_values = {},
        .weekly_days = {},
        .last_refreshed = to_local(clock()),
        .status_message = std::move(status.message),
        .read_state = status.state,
    };
}

} // namespace lumivane

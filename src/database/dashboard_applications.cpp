// Per-application statistics over the last 1, 7 or 30 local days.

#include <algorithm>
#include <string>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/kept_days.h"
#include "utils/unicode.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

// Builds a ranked list of applications from the per-day figures of a window of local days. A
// recent answer comes from the query cache; otherwise the days are summed per application, short
// totals dropped, and the rest sorted and cached under the requested day count. A failed read
// returns an empty list and is not cached.
constexpr double kAppDetailsTtl = 3.0;

} // namespace

ReadResult<std::vector<AppDetailedStats>> DashboardRepository::load_app_details(int days) {
    if (!database_exists()) {
        return {{}, read_missing(Operation::AppDetails)};
    }
    const std::string key = "app_details_" + std::to_string(days);
    if (auto hit = cached<std::vector<AppDetailedStats>>(key, kAppDetailsTtl)) {
        return {std::move(*hit), read_ok(Operation::AppDetails)};
    }

    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const Date today = local_date(local_now);
    // Zero or negative counts as one day. Today is included, so 7 starts at the local day 6 days
    // back.
    const std::int64_t day_count = std::max(days, 1);
    const DateTime from = local_day_bounds(today.plus_days(-(day_count - 1)), local_now).first;

    // Declared outside the try because the ranking reads it after the connection has closed.
    Days range;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        range = day_figures(state(), settings(), db, from.utc_micros(), day_count, now_utc);
    } catch (const std::exception& error) {
        return {{}, read_failed(Operation::AppDetails, error)};
    }

    struct Ranked {
        std::string sort_key;
        AppDetailedStats stats;
    };
    const std::vector<AppRange> apps = apps_over(range.days);
    std::vector<Ranked> ranked;
    ranked.reserve(apps.size());
    for (const AppRange& app : apps) {
        const std::int64_t seconds = whole_seconds(app.micros);
        if (seconds < MIN_MEANINGFUL_APP_SECONDS) {
            continue;
        }
        // Shown in the current local offset, even if the clocks changed since that end.
        const DateTime last_active = DateTime::from_utc_micros(app.latest_end, local_now.offset_seconds());
        // The average is integer division: 100 seconds over 3 rows gives 33.
        ranked.push_back(Ranked{unicode::to_lower(*app.name),
                                AppDetailedStats{*app.name, seconds, app.rows, seconds / app.rows, last_active}});
    }
    // Equal durations fall back to the lowercase name.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.stats.duration_seconds != b.stats.duration_seconds) {
            return a.stats.duration_seconds > b.stats.duration_seconds;
        }
        return a.sort_key < b.sort_key;
    });
    std::vector<AppDetailedStats> result;
    result.reserve(ranked.size());
    for (Ranked& entry : ranked) {
        result.push_back(std::move(entry.stats));
    }
    // Must precede the return, which moves the list away.
    set_query_cache(key, result);
    return {std::move(result), read_ok(Operation::AppDetails)};
}

} // namespace lumivane

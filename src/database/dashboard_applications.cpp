// Per-application statistics over the last 1, 7 or 30 local days.

#include <algorithm>
#include <string>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "utils/unicode.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kAppDetailsTtl = 3.0;

struct AppAccumulator {
    std::string name;
    std::vector<Interval> intervals;
    std::int64_t rows = 0;
    double latest_end = 0.0;
};

} // namespace

ReadResult<std::vector<AppDetailedStats>> DashboardRepository::load_app_details(int days) {
    if (!database_exists()) {
        return {{}, read_missing()};
    }
    const std::string key = "app_details_" + std::to_string(days);
    if (const auto* hit = cached<std::vector<AppDetailedStats>>(key, kAppDetailsTtl)) {
        return {*hit, read_ok()};
    }

    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const Date today = local_date(local_now);
    const DateTime from = _local_day_bounds(today.plus_days(-(std::max(days, 1) - 1)), local_now).first;
    const DateTime to = _local_day_bounds(today, local_now).second;

    RowReader reader = row_reader(now_utc);
    std::vector<ParsedRow> rows;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        rows = query_range(db, from, to, RowOrder::Ascending, reader);
    } catch (const std::exception& error) {
        return {{}, read_failed(error)};
    }

    const double lo = from.unix_seconds();
    const double hi = to.unix_seconds();
    std::vector<std::size_t> slot_by_id; // app_id -> position in apps + 1; 0 when not seen yet
    std::vector<AppAccumulator> apps;
    for (const ParsedRow& row : rows) {
        const auto part = clip(row.start, row.end, lo, hi);
        if (!part) {
            continue;
        }
        if (row.app_id >= slot_by_id.size()) {
            slot_by_id.resize(row.app_id + 1, 0);
        }
        std::size_t& slot = slot_by_id[row.app_id];
        if (slot == 0) {
            apps.push_back(AppAccumulator{std::string(row.app_name), {}, 0, part->end});
            slot = apps.size();
        }
        AppAccumulator& app = apps[slot - 1];
        app.intervals.push_back(*part);
        ++app.rows;
        app.latest_end = std::max(app.latest_end, part->end);
    }

    struct Ranked {
        std::string sort_key;
        AppDetailedStats stats;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(apps.size());
    for (AppAccumulator& app : apps) {
        const std::int64_t seconds = _merge_float_intervals(std::move(app.intervals));
        if (seconds < MIN_MEANINGFUL_APP_SECONDS) {
            continue;
        }
        const DateTime last_active =
            DateTime::from_unix_seconds(app.latest_end).with_offset(local_now.offset_seconds());
        ranked.push_back(Ranked{unicode::to_lower(app.name),
                                AppDetailedStats{app.name, seconds, app.rows, seconds / app.rows, last_active}});
    }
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
    _set_query_cache(key, result);
    return {std::move(result), read_ok()};
}

} // namespace lumivane

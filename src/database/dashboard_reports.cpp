// Reports over a range of local days.

#include <algorithm>
#include <cmath>
#include <string>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kReportsTtl = 3.0;
constexpr double kSecondsPerDay = 86'400.0;
constexpr int kShortRangeDays = 7;

// Time stamps have a storage form only in years 1 to 9999; a range is held within them.
const std::int64_t kFirstStorableDay = Date(1, 1, 1).days_since_epoch();
const std::int64_t kLastStorableDay = Date(9999, 12, 31).days_since_epoch();

Date storable_day(std::int64_t days_since_epoch) {
    return Date::from_days(std::clamp(days_since_epoch, kFirstStorableDay, kLastStorableDay));
}

std::string two_digits(int value) {
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// strftime "%d/%m".
std::string day_month_label(const Date& day) {
    return two_digits(day.day()) + "/" + two_digits(day.month());
}

// strftime "%A, %b %d".
std::string long_day_label(const Date& day) {
    return std::string(weekday_name(day.weekday())) + ", " + std::string(month_short_name(day.month())) + " " +
           two_digits(day.day());
}

std::string cache_part(const std::optional<Date>& date) {
    return date ? date->iso() : "none";
}

// Whole days from `origin` to `t`, rounded down, held within [low, high].
std::int64_t day_index(double t, double origin, std::int64_t low, std::int64_t high) {
    const double index = std::floor((t - origin) / kSecondsPerDay);
    if (index < static_cast<double>(low)) {
        return low;
    }
    if (index > static_cast<double>(high)) {
        return high;
    }
    return static_cast<std::int64_t>(index);
}

} // namespace

ReadResult<std::optional<ReportsData>> DashboardRepository::load_reports_data(int days, std::optional<Date> start_date,
                                                                              std::optional<Date> end_date) {
    if (!database_exists()) {
        return {std::nullopt, read_missing()};
    }
    const std::string key =
        "reports_" + std::to_string(days) + "_" + cache_part(start_date) + "_" + cache_part(end_date);
    if (const auto* hit = cached<ReportsData>(key, kReportsTtl)) {
        return {*hit, read_ok()};
    }

    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    Date first_day;
    Date last_day;
    if (start_date && end_date) {
        first_day = storable_day(start_date->days_since_epoch());
        last_day = std::max(storable_day(end_date->days_since_epoch()), first_day);
    } else {
        last_day = storable_day(local_date(local_now).days_since_epoch());
        first_day = storable_day(last_day.days_since_epoch() - (std::max(days, 1) - 1));
    }
    const std::int64_t slot_count = last_day.days_since_epoch() - first_day.days_since_epoch() + 1;
    const DateTime from = _local_day_bounds(first_day, local_now).first;
    const DateTime to = _local_day_bounds(last_day, local_now).second;

    RowReader reader = row_reader(now_utc);
    std::vector<ParsedRow> rows;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        rows = query_range(db, from, to, RowOrder::Ascending, reader);
    } catch (const std::exception& error) {
        return {std::nullopt, read_failed(error)};
    }

    const double lo = from.unix_seconds();
    const double hi = to.unix_seconds();
    IntervalsByApp by_app;
    std::vector<Interval> flat;
    std::vector<std::vector<Interval>> slots(static_cast<std::size_t>(slot_count));
    std::int64_t row_count = 0;
    for (const ParsedRow& row : rows) {
        const auto part = clip(row.start, row.end, lo, hi);
        if (!part) {
            continue;
        }
        by_app.add(row, *part);
        flat.push_back(*part);
        ++row_count;
        const std::int64_t first = day_index(row.start, lo, 0, slot_count - 1);
        const std::int64_t limit = day_index(row.end, lo, -1, slot_count - 1) + 1;
        for (std::int64_t i = first; i < limit; ++i) {
            const double slot_start = lo + static_cast<double>(i) * kSecondsPerDay;
            if (const auto in_slot = clip(row.start, row.end, slot_start, slot_start + kSecondsPerDay)) {
                slots[static_cast<std::size_t>(i)].push_back(*in_slot);
            }
        }
    }

    std::vector<DailyUsageSummary> daily;
    daily.reserve(slots.size());
    std::size_t busiest = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Date day = first_day.plus_days(static_cast<std::int64_t>(i));
        const std::string label = slot_count <= kShortRangeDays ? weekday_day_label(day) : day_month_label(day);
        daily.push_back(DailyUsageSummary{day, label, _merge_float_intervals(std::move(slots[i]))});
        if (daily[i].duration_seconds > daily[busiest].duration_seconds) {
            busiest = i;
        }
    }

    const std::vector<AppUsageSummary> per_app = by_app.totals();
    std::int64_t app_seconds = 0;
    for (const AppUsageSummary& app : per_app) {
        app_seconds += app.duration_seconds;
    }
    std::vector<AppUsageSummary> app_usage = longest_first(per_app);
    const bool any_app = !app_usage.empty();

    ReportsData report{
        .total_screen_time_seconds = _merge_float_intervals(std::move(flat)),
        .total_sessions = row_count,
        .most_used_app_name = any_app ? app_usage.front().app_name : "\u2014",
        .most_used_app_duration = any_app ? app_usage.front().duration_seconds : 0,
        .most_active_day_label = long_day_label(daily[busiest].day),
        .most_active_day_seconds = daily[busiest].duration_seconds,
        .daily_usage = std::move(daily),
        .app_usage = std::move(app_usage),
        .category_breakdown = category_breakdown(per_app, app_seconds > 0 ? app_seconds : 1),
    };
    _set_query_cache(key, report);
    return {std::move(report), read_ok()};
}

} // namespace lumivane

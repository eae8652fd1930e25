// Reports over a range of local days.

#include <algorithm>
#include <cmath>
#include <string>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/kept_days.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kReportsTtl = 3.0;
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

} // namespace

ReadResult<std::optional<ReportsData>> DashboardRepository::load_reports_data(int days, std::optional<Date> start_date,
                                                                              std::optional<Date> end_date) {
    if (!database_exists()) {
        return {std::nullopt, read_missing(Operation::Reports)};
    }
    const std::string key =
        "reports_" + std::to_string(days) + "_" + cache_part(start_date) + "_" + cache_part(end_date);
    if (auto hit = cached<ReportsData>(key, kReportsTtl)) {
        return {std::move(hit), read_ok(Operation::Reports)};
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
    const DateTime from = local_day_bounds(first_day, local_now).first;

    Days range;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        range = day_figures(state(), settings(), db, from.utc_micros(), slot_count, now_utc);
    } catch (const std::exception& error) {
        return {std::nullopt, read_failed(Operation::Reports, error)};
    }

    std::vector<DailyUsageSummary> daily;
    daily.reserve(static_cast<std::size_t>(slot_count));
    std::size_t busiest = 0;
    std::int64_t total_micros = 0;
    for (std::size_t i = 0; i < range.days.size(); ++i) {
        const Date day = first_day.plus_days(static_cast<std::int64_t>(i));
        const std::string label = slot_count <= kShortRangeDays ? weekday_day_label(day) : day_month_label(day);
        const std::int64_t micros = or_empty(range.days[i]).micros;
        total_micros += micros;
        daily.push_back(DailyUsageSummary{day, label, whole_seconds(micros)});
        if (daily[i].duration_seconds > daily[busiest].duration_seconds) {
            busiest = i;
        }
    }

    std::vector<AppUsageSummary> per_app;
    for (const AppRange& app : apps_over(range.days)) {
        per_app.push_back(AppUsageSummary{*app.name, whole_seconds(app.micros)});
    }
    std::int64_t app_seconds = 0;
    for (const AppUsageSummary& app : per_app) {
        app_seconds += app.duration_seconds;
    }
    std::vector<AppUsageSummary> app_usage = longest_first(per_app);
    const bool any_app = !app_usage.empty();

    ReportsData report{
        .total_screen_time_seconds = whole_seconds(total_micros),
        .total_sessions = rows_over(range.days),
        .most_used_app_name = any_app ? app_usage.front().app_name : "\u2014",
        .most_used_app_duration = any_app ? app_usage.front().duration_seconds : 0,
        .most_active_day_label = long_day_label(daily[busiest].day),
        .most_active_day_seconds = daily[busiest].duration_seconds,
        .daily_usage = std::move(daily),
        .app_usage = std::move(app_usage),
        .category_breakdown = category_breakdown(per_app, app_seconds > 0 ? app_seconds : 1),
    };
    set_query_cache(key, report);
    return {std::move(report), read_ok(Operation::Reports)};
}

} // namespace lumivane

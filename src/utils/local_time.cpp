#include "utils/local_time.h"

#include <cstdio>
#include <ctime>

namespace lumivane {

Date::Date(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {}

Date Date::from_days(std::int64_t days_since_epoch) {
    int y = 0, m = 0, d = 0;
    civil_from_days(days_since_epoch, y, m, d);
    return Date(y, m, d);
}

int Date::weekday() const {
    // 1970-01-01 was a Thursday (3 when Monday is 0).
    const std::int64_t w = (days_since_epoch() + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

std::string Date::iso() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", m_year, m_month, m_day);
    return buf;
}

std::int32_t local_offset_at(const DateTime& instant) {
    const std::int64_t micros = instant.utc_micros();
    std::int64_t secs = micros / DateTime::kMicrosPerSecond;
    if (micros % DateTime::kMicrosPerSecond < 0) {
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
#ifdef _WIN32
    if (localtime_s(&tm, &t) != 0) {
        return 0;
    }
    // The local clock reading taken as UTC, minus the instant, is the offset in force.
    return static_cast<std::int32_t>(_mkgmtime(&tm) - t);
#else
    if (localtime_r(&t, &tm) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(tm.tm_gmtoff);
#endif
}

DateTime to_local(const DateTime& instant) { return instant.with_offset(local_offset_at(instant)); }

Date local_date_of(const DateTime& instant) {
    const CivilTime c = to_local(instant).civil();
    return Date(c.year, c.month, c.day);
}

DateTime start_of_day(const Date& date, std::int32_t offset_seconds) {
    const std::int64_t local = date.days_since_epoch() * DateTime::kMicrosPerDay;
    return DateTime::from_utc_micros(local - static_cast<std::int64_t>(offset_seconds) * DateTime::kMicrosPerSecond,
                                     offset_seconds);
}

Date date_in_offset(const DateTime& instant, std::int32_t offset_seconds) {
    const CivilTime c = instant.with_offset(offset_seconds).civil();
    return Date(c.year, c.month, c.day);
}

namespace {
constexpr std::string_view kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
} // namespace

std::string_view weekday_name(int weekday) { return kWeekdays[((weekday % 7) + 7) % 7]; }
std::string_view weekday_short_name(int weekday) { return weekday_name(weekday).substr(0, 3); }
std::string_view month_name(int month) { return kMonths[(((month - 1) % 12) + 12) % 12]; }
std::string_view month_short_name(int month) { return month_name(month).substr(0, 3); }

} // namespace lumivane

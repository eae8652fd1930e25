#pragma once

// Local (time-zone) views of instants, through the C library's time-zone rules,
// and plain calendar dates. Day and month names are fixed English texts, whatever
// the process locale.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/time.h"

namespace lumivane {

// A calendar date (proleptic Gregorian).
class Date {
public:
    constexpr Date() = default;
    Date(int year, int month, int day);
    static Date from_days(std::int64_t days_since_epoch);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    std::int64_t days_since_epoch() const { return days_from_civil(m_year, m_month, m_day); }

    Date plus_days(std::int64_t days) const { return from_days(days_since_epoch() + days); }
    // Monday = 0 ... Sunday = 6.
    int weekday() const;
    // "YYYY-MM-DD".
    std::string iso() const;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date& a, const Date& b) { return a.days_since_epoch() <=> b.days_since_epoch(); }

private:
    int m_year = 1970;
    int m_month = 1;
    int m_day = 1;
};

// The UTC offset, in seconds, that the local time zone has in force at `instant`.
std::int32_t local_offset_at(const DateTime& instant);

// The same instant, read in the local offset in force at it.
DateTime to_local(const DateTime& instant);

// The local calendar date of `instant`, read with the local offset in force at it.
Date local_date_of(const DateTime& instant);

// The instant of midnight starting `date` for a clock at `offset_seconds`.
DateTime start_of_day(const Date& date, std::int32_t offset_seconds);

// The date of `instant` as read in `offset_seconds`.
Date date_in_offset(const DateTime& instant, std::int32_t offset_seconds);

std::string_view weekday_name(int weekday);       // Monday ... Sunday (0..6)
std::string_view weekday_short_name(int weekday); // Mon ... Sun
std::string_view month_name(int month);           // January ... December (1..12)
std::string_view month_short_name(int month);     // Jan ... Dec

} // namespace lumivane

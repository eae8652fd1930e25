#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// A calendar date and clock time, as read in some UTC offset.
struct CivilTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

// An instant to the microsecond that remembers the UTC offset it was given in.
// Comparisons and differences are by instant; the offset only changes how the
// instant reads as a calendar date and clock time.
class DateTime {
public:
    static constexpr std::int64_t kMicrosPerSecond = 1'000'000;
    static constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

    constexpr DateTime() = default;

    // `utc_micros` counts microseconds since 1970-01-01T00:00:00Z.
    static constexpr DateTime from_utc_micros(std::int64_t utc_micros, std::int32_t offset_seconds = 0) {
        DateTime t;
        t.m_utc_micros = utc_micros;
        t.m_offset_seconds = offset_seconds;
        return t;
    }
    // The instant at which a clock in `offset_seconds` shows `civil`. Nullopt when the
    // fields are out of range (years 1 to 9999, real calendar days, 00:00:00 to 23:59:59).
    static std::optional<DateTime> from_civil(const CivilTime& civil, std::int32_t offset_seconds = 0);
    static DateTime from_unix_seconds(double seconds);

    constexpr std::int64_t utc_micros() const { return m_utc_micros; }
    constexpr std::int32_t offset_seconds() const { return m_offset_seconds; }
    double unix_seconds() const { return static_cast<double>(m_utc_micros) / kMicrosPerSecond; }

    // Same instant, read in another offset.
    constexpr DateTime with_offset(std::int32_t offset_seconds) const {
        return from_utc_micros(m_utc_micros, offset_seconds);
    }
    constexpr DateTime to_utc() const { return with_offset(0); }

    // The calendar date and clock time in this value's own offset.
    CivilTime civil() const;

    constexpr DateTime plus_micros(std::int64_t micros) const {
        return from_utc_micros(m_utc_micros + micros, m_offset_seconds);
    }
    DateTime plus_seconds(double seconds) const;

    friend constexpr bool operator==(const DateTime& a, const DateTime& b) { return a.m_utc_micros == b.m_utc_micros; }
    friend constexpr std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
        return a.m_utc_micros <=> b.m_utc_micros;
    }

private:
    std::int64_t m_utc_micros = 0;
    std::int32_t m_offset_seconds = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(int year, int month, int day);
void civil_from_days(std::int64_t days, int& year, int& month, int& day);
bool is_valid_date(int year, int month, int day);

// A source of the current time. Code whose behaviour depends on the time takes one,
// so tests can set the time instead of waiting for it.
using Clock = std::function<DateTime()>;
Clock system_clock();

// The current instant, in UTC.
DateTime now_utc();

// Reads ISO-8601 text (extended or basic form, date alone means midnight, "Z" or an
// offset, no offset means UTC). Surrounding white space is ignored. Never throws.
std::optional<DateTime> parse_timestamp(std::string_view value);

// "YYYY-MM-DDTHH:MM:SS[.ffffff]Z" in UTC; the fraction only when it is not zero.
std::string to_storage_timestamp(const DateTime& value);

// Whole seconds from `start` to `end`, cut toward zero, never negative.
std::int64_t duration_seconds(const DateTime& start, const DateTime& end);

// Seconds from `start` to `end` with their fraction (negative when `end` is earlier).
double seconds_between(const DateTime& start, const DateTime& end);

} // namespace lumivane

/*
 * Writes durations and times of day as short texts. The duration formatters share split_seconds,
 * so they all round down and treat negative or NaN input as zero; they differ in the units they
 * show and in padding.
 */
#include "utils/formatting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace lumivane {
namespace {

struct Split {
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
};

Split split_seconds(double total_seconds) {
    std::int64_t total = 0;
    // NaN fails the comparison and stays 0; the cap keeps the cast defined.
    if (total_seconds > 0) {
        constexpr double cap = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2);
        total = static_cast<std::int64_t>(std::trunc(std::min(total_seconds, cap)));
    }
    Split s;
    // 3725 seconds become 1 hour, 2 minutes and 5 seconds. Hours are not carried into days, so
    // 90000 seconds give 25 hours.
    s.hours = total / 3600;
    s.minutes = (total % 3600) / 60;
    s.seconds = total % 60;
    return s;
}

std::string two_digits(std::int64_t value) {
    char buffer[8];
    // Pads but does not cut; the callers pass clock fields and remainders below 60, which fit the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%02d", static_cast<int>(value));
    return buffer;
}

// "1h 5m", or "1h" with no whole minute past the hours; empty below an hour.
std::string hours_text(const Split& s) {
    if (s.hours == 0) {
        return {};
    }
    if (s.minutes > 0) {
        return std::to_string(s.hours) + "h " + std::to_string(s.minutes) + "m";
    }
    return std::to_string(s.hours) + "h";
}

} // namespace

// Never shows seconds: 3900 gives "1h 5m", 3600 gives "1h" and 45 gives "0m".
std::string format_duration_compact(double total_seconds) {
    const Split s = split_seconds(total_seconds);
    if (s.hours > 0) {
        return hours_text(s);
    }
    return std::to_string(s.minutes) + "m";
}

// Shows the two largest units, padding the second so the text keeps its width while it counts:
// 3900 gives "1h 05m", 65 gives "1m 05s", 5 gives "5s".
std::string format_duration_live(double total_seconds) {
    const Split s = split_seconds(total_seconds);
    if (s.hours > 0) {
        return std::to_string(s.hours) + "h " + two_digits(s.minutes) + "m";
    }
    if (s.minutes > 0) {
        return std::to_string(s.minutes) + "m " + two_digits(s.seconds) + "s";
    }
    return std::to_string(s.seconds) + "s";
}

// Falls back to seconds only below a minute: 125 gives "2m", 45 gives "45s".
std::string format_duration_smart(double total_seconds) {
    const Split s = split_seconds(total_seconds);
    if (s.hours > 0) {
        return hours_text(s);
    }
    if (s.minutes > 0) {
        return std::to_string(s.minutes) + "m";
    }
    return std::to_string(s.seconds) + "s";
}

// Keeps the minutes even when they are zero, unlike hours_text: 3600 gives "1 hr 0 min".
std::string format_duration_long(double total_seconds) {
    const Split s = split_seconds(total_seconds);
    if (s.hours > 0) {
        return std::to_string(s.hours) + " hr " + std::to_string(s.minutes) + " min";
    }
    return std::to_string(s.minutes) + " min";
}

std::string format_duration_caption(double total_seconds) {
    return format_duration_long(total_seconds);
}

std::string format_last_refreshed(const DateTime& value) {
    const CivilTime c = value.civil();
    return two_digits(c.hour) + ":" + two_digits(c.minute) + ":" + two_digits(c.second);
}

} // namespace lumivane

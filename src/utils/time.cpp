#include "utils/time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "utils/unicode.h"

namespace lumivane {
namespace {

constexpr std::int64_t kMicrosPerSecond = DateTime::kMicrosPerSecond;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Monday = 1 ... Sunday = 7; 1970-01-01 was a Thursday.
std::int64_t iso_weekday(std::int64_t days) { return days + 3 - floor_div(days + 3, 7) * 7 + 1; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
    for (char c : s) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

// Reads exactly `s.size()` ASCII digits.
bool read_number(std::string_view s, int& out) {
    if (s.empty() || !all_digits(s)) {
        return false;
    }
    int v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// ISO week date (year, week 1..53, weekday 1..7) to days since the epoch.
bool iso_week_to_days(int year, int week, int weekday, std::int64_t& days) {
    if (week < 1 || week > 53 || weekday < 1 || weekday > 7) {
        return false;
    }
    // Day of the week of January 4th (Monday = 1) gives the Monday of week 1.
    const std::int64_t jan4 = days_from_civil(year, 1, 4);
    const std::int64_t jan4_weekday = iso_weekday(jan4);
    const std::int64_t week1_monday = jan4 - (jan4_weekday - 1);
    if (week == 53) {
        // Only years that begin on a Thursday, or leap years that begin on a Wednesday, have 53 weeks.
        const std::int64_t jan1 = days_from_civil(year, 1, 1);
        const std::int64_t jan1_weekday = iso_weekday(jan1);
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (!(jan1_weekday == 4 || (leap && jan1_weekday == 3))) {
            return false;
        }
    }
    days = week1_monday + (week - 1) * 7 + (weekday - 1);
    return true;
}

// Date part: "YYYY-MM-DD", "YYYYMMDD", "YYYY-Www[-D]", "YYYYWww[D]". Returns the length read.
std::size_t parse_date_part(std::string_view s, std::int64_t& days) {
    if (s.size() < 7) {
        return 0;
    }
    int year = 0;
    if (!read_number(s.substr(0, 4), year) || year < 1) {
        return 0;
    }
    const bool extended = s[4] == '-';
    std::size_t pos = extended ? 5 : 4;
    if (pos < s.size() && s[pos] == 'W') {
        ++pos;
        int week = 0;
        if (pos + 2 > s.size() || !read_number(s.substr(pos, 2), week)) {
            return 0;
        }
        pos += 2;
        int weekday = 1;
        if (extended) {
            if (pos < s.size() && s[pos] == '-') {
                if (pos + 2 > s.size() || !read_number(s.substr(pos + 1, 1), weekday)) {
                    return 0;
                }
                pos += 2;
            }
        } else if (pos < s.size() && is_digit(s[pos])) {
            weekday = s[pos] - '0';
            ++pos;
        }
        if (!iso_week_to_days(year, week, weekday, days)) {
            return 0;
        }
        int y = 0, m = 0, d = 0;
        civil_from_days(days, y, m, d);
        if (y < 1 || y > 9999) {
            return 0;
        }
        return pos;
    }
    int month = 0;
    int day = 0;
    if (extended) {
        if (s.size() < 10 || s[7] != '-' || !read_number(s.substr(5, 2), month) || !read_number(s.substr(8, 2), day)) {
            return 0;
        }
        pos = 10;
    } else {
        if (s.size() < 8 || !read_number(s.substr(4, 2), month) || !read_number(s.substr(6, 2), day)) {
            return 0;
        }
        pos = 8;
    }
    if (!is_valid_date(year, month, day)) {
        return 0;
    }
    days = days_from_civil(year, month, day);
    return pos;
}

// "HH[:MM[:SS[.f+]]]" or "HH[MM[SS[.f+]]]"; fills microseconds since midnight.
bool parse_clock(std::string_view s, std::int64_t& micros, bool allow_fraction) {
    int h = 0, m = 0, sec = 0, us = 0;
    std::size_t pos = 0;
    if (s.size() < 2 || !read_number(s.substr(0, 2), h)) {
        return false;
    }
    pos = 2;
    const bool extended = s.size() > 2 && s[2] == ':';
    int component = 0;
    while (pos < s.size() && component < 2) {
        if (s[pos] == '.' || s[pos] == ',') {
            break;
        }
        if (extended) {
            if (s[pos] != ':') {
                return false;
            }
            ++pos;
        }
        int v = 0;
        if (pos + 2 > s.size() || !read_number(s.substr(pos, 2), v)) {
            return false;
        }
        pos += 2;
        (component == 0 ? m : sec) = v;
        ++component;
    }
    if (pos < s.size()) {
        // Only a fraction may follow, and only after the seconds.
        if (!allow_fraction || component != 2 || (s[pos] != '.' && s[pos] != ',')) {
            return false;
        }
        ++pos;
        const std::string_view digits = s.substr(pos);
        if (digits.empty() || !all_digits(digits)) {
            return false;
        }
        const std::string_view used = digits.substr(0, 6);
        for (std::size_t i = 0; i < 6; ++i) {
            us = us * 10 + (i < used.size() ? used[i] - '0' : 0);
        }
    }
    if (h > 23 || m > 59 || sec > 59) {
        return false;
    }
    micros = ((static_cast<std::int64_t>(h) * 60 + m) * 60 + sec) * kMicrosPerSecond + us;
    return true;
}

bool parse_offset(std::string_view s, std::int32_t& offset_seconds) {
    if (s == "Z") {
        offset_seconds = 0;
        return true;
    }
    if (s.size() < 3 || (s[0] != '+' && s[0] != '-')) {
        return false;
    }
    std::int64_t micros = 0;
    if (!parse_clock(s.substr(1), micros, true)) {
        return false;
    }
    if (micros % kMicrosPerSecond != 0) {
        return false; // sub-second offsets cannot be kept in whole seconds
    }
    const std::int64_t secs = micros / kMicrosPerSecond;
    if (secs >= 86'400) {
        return false;
    }
    offset_seconds = static_cast<std::int32_t>(s[0] == '-' ? -secs : secs);
    return true;
}

bool parse_time_part(std::string_view s, std::int64_t& micros, std::optional<std::int32_t>& offset) {
    const std::size_t tz = s.find_first_of("+-Z");
    const std::string_view clock = s.substr(0, tz);
    if (!parse_clock(clock, micros, true)) {
        return false;
    }
    if (tz != std::string_view::npos) {
        std::int32_t off = 0;
        if (!parse_offset(s.substr(tz), off)) {
            return false;
        }
        offset = off;
    }
    return true;
}

} // namespace

std::int64_t days_from_civil(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t days, int& year, int& month, int& day) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool is_valid_date(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int limit = (month == 2 && leap) ? 29 : kDays[month - 1];
    return day <= limit;
}

std::optional<DateTime> DateTime::from_civil(const CivilTime& c, std::int32_t offset_seconds) {
    if (!is_valid_date(c.year, c.month, c.day) || c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 ||
        c.second < 0 || c.second > 59 || c.microsecond < 0 || c.microsecond >= kMicrosPerSecond) {
        return std::nullopt;
    }
    const std::int64_t local = days_from_civil(c.year, c.month, c.day) * kMicrosPerDay +
                               ((static_cast<std::int64_t>(c.hour) * 60 + c.minute) * 60 + c.second) * kMicrosPerSecond +
                               c.microsecond;
    return from_utc_micros(local - static_cast<std::int64_t>(offset_seconds) * kMicrosPerSecond, offset_seconds);
}

DateTime DateTime::from_unix_seconds(double seconds) {
    return from_utc_micros(static_cast<std::int64_t>(std::llround(seconds * kMicrosPerSecond)));
}

DateTime DateTime::plus_seconds(double seconds) const {
    return plus_micros(static_cast<std::int64_t>(std::llround(seconds * kMicrosPerSecond)));
}

CivilTime DateTime::civil() const {
    const std::int64_t local = m_utc_micros + static_cast<std::int64_t>(m_offset_seconds) * kMicrosPerSecond;
    const std::int64_t days = floor_div(local, kMicrosPerDay);
    std::int64_t rest = local - days * kMicrosPerDay;
    CivilTime c;
    civil_from_days(days, c.year, c.month, c.day);
    c.microsecond = static_cast<int>(rest % kMicrosPerSecond);
    rest /= kMicrosPerSecond;
    c.second = static_cast<int>(rest % 60);
    rest /= 60;
    c.minute = static_cast<int>(rest % 60);
    c.hour = static_cast<int>(rest / 60);
    return c;
}

Clock system_clock() {
    return [] { return now_utc(); };
}

DateTime now_utc() {
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return DateTime::from_utc_micros(static_cast<std::int64_t>(micros), 0);
}

std::optional<DateTime> parse_timestamp(std::string_view value) {
    std::string text = unicode::trim(value);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.back() == 'Z') {
        text.pop_back();
        text += "+00:00";
    }
    std::int64_t days = 0;
    const std::size_t date_len = parse_date_part(text, days);
    if (date_len == 0) {
        return std::nullopt;
    }
    std::int64_t micros = 0;
    std::optional<std::int32_t> offset;
    if (date_len < text.size()) {
        // Any single character may separate the date from the time.
        const std::string_view time_part = std::string_view(text).substr(date_len + 1);
        if (time_part.empty() || !parse_time_part(time_part, micros, offset)) {
            return std::nullopt;
        }
    }
    const std::int32_t off = offset.value_or(0);
    return DateTime::from_utc_micros(days * DateTime::kMicrosPerDay + micros -
                                         static_cast<std::int64_t>(off) * kMicrosPerSecond,
                                     off);
}

std::string to_storage_timestamp(const DateTime& value) {
    const CivilTime c = value.to_utc().civil();
    char buf[40];
    if (c.microsecond != 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", c.year, c.month, c.day, c.hour, c.minute,
                      c.second, c.microsecond);
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour, c.minute,
                      c.second);
    }
    return buf;
}

std::int64_t duration_seconds(const DateTime& start, const DateTime& end) {
    const std::int64_t diff = end.utc_micros() - start.utc_micros();
    if (diff <= 0) {
        return 0;
    }
    return diff / kMicrosPerSecond;
}

double seconds_between(const DateTime& start, const DateTime& end) {
    return static_cast<double>(end.utc_micros() - start.utc_micros()) / kMicrosPerSecond;
}

} // namespace lumivane

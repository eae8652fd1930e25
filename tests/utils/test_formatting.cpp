/*
 * Pins the exact texts of the duration formatters and of the last-refreshed clock. Tables cover
 * the turns at a minute and an hour, fractions, negative values and NaN; a separate test goes past
 * the range of a 64-bit count of seconds.
 */
#include "utils/formatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

namespace lumivane {
namespace {

// One input and its text in each form; long_text serves both format_duration_long and
// format_duration_caption.
struct DurationCase {
    double seconds;
    const char* compact;
    const char* live;
    const char* long_text;
};

TEST(Formatting, DurationTexts) {
    // Seconds are cut, not rounded: 899.7 gives "14m 59s". Zero minutes vanish from the compact
    // form but stay in the live one, so 3659 s is "1h" and "1h 00m". Hours never turn into days.
    const DurationCase cases[] = {
        {-5, "0m", "0s", "0 min"},
        {0, "0m", "0s", "0 min"},
        {59.9, "0m", "59s", "0 min"},
        {60, "1m", "1m 00s", "1 min"},
        {61, "1m", "1m 01s", "1 min"},
        {899.7, "14m", "14m 59s", "14 min"},
        {3599, "59m", "59m 59s", "59 min"},
        {3600, "1h", "1h 00m", "1 hr 0 min"},
        {3600 + 60, "1h 1m", "1h 01m", "1 hr 1 min"},
        {3600 + 59, "1h", "1h 00m", "1 hr 0 min"},
        {25 * 3600 + 61, "25h 1m", "25h 01m", "25 hr 1 min"},
        {30 * 3600, "30h", "30h 00m", "30 hr 0 min"},
        {std::nan(""), "0m", "0s", "0 min"},
        {-std::numeric_limits<double>::infinity(), "0m", "0s", "0 min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format_duration_compact(c.seconds), c.compact);
        EXPECT_EQ(format_duration_live(c.seconds), c.live);
        EXPECT_EQ(format_duration_long(c.seconds), c.long_text);
        EXPECT_EQ(format_duration_caption(c.seconds), c.long_text);
    }
}

TEST(Formatting, ShortDurationText) {
    // Seconds show only below one minute, so 119 gives "1m".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0s"},
        {42, "42s"},
        {59, "59s"},
        {60, "1m"},
        {119, "1m"},
        {3599, "59m"},
        {3600, "1h"},
        {3660, "1h 1m"},
        {5040, "1h 24m"},
        {86399, "23h 59m"},
        {86400, "24h"},
        {25 * 3600, "25h"},
        // The Timeline page's values: cut toward zero, a negative one shown as 0.
        {-5, "0s"},
        {59.9, "59s"},
        {std::nan(""), "0s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_duration_smart(c.seconds), c.text) << c.seconds;
    }
}

TEST(Formatting, HugeValuesDoNotOverflow) {
    // 10^15 s = 277,777,777,777 h and 2,800 s more: every digit of the hours is kept.
    EXPECT_EQ(format_duration_compact(1e15), "277777777777h 46m");
    EXPECT_EQ(format_duration_live(1e15), "277777777777h 46m");
    EXPECT_EQ(format_duration_smart(1e15), "277777777777h 46m");
    EXPECT_EQ(format_duration_long(1e15), "277777777777 hr 46 min");

    // Beyond what a whole number of seconds can hold, every form shows one count of hours at
    // least as large, never a wrapped or negative one; infinity shows the same.
    const std::regex compact_form("([1-9][0-9]*)h( [1-5]?[0-9]m)?");
    const double inf = std::numeric_limits<double>::infinity();
    // 9.3e18 lies just above the largest signed 64-bit number, about 9.22e18.
    for (const double seconds : {9.3e18, 1e300, std::numeric_limits<double>::max(), inf}) {
        SCOPED_TRACE(seconds);
        const std::string compact = format_duration_compact(seconds);
        std::smatch match;
        // ASSERT, not EXPECT, because the captured hours are used below.
        ASSERT_TRUE(std::regex_match(compact, match, compact_form)) << compact;
        const std::string hours = match[1];
        // stoll throws when the number does not fit a long long, so the shown hours must fit one
        // too.
        EXPECT_GE(std::stoll(hours), 277777777777LL);
        EXPECT_EQ(compact, format_duration_compact(inf));
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(format_duration_live(seconds).rfind(hours + "h ", 0), 0u);
        EXPECT_EQ(format_duration_long(seconds).rfind(hours + " hr ", 0), 0u);
    }
}

TEST(Formatting, LastRefreshedUsesTheValuesOwnClock) {
    // 07:05:09 at an offset of 3600 s is 06:05:09 UTC; the microseconds are not shown.
    const auto value = DateTime::from_civil({2026, 3, 4, 7, 5, 9, 123456}, 3600);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(format_last_refreshed(*value), "07:05:09");
    EXPECT_EQ(format_last_refreshed(value->to_utc()), "06:05:09");
}

} // namespace
} // namespace lumivane

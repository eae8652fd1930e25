#include "utils/formatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivane {
namespace {

struct DurationCase {
    double seconds;
    const char* compact;
    const char* live;
    const char* long_text;
};

TEST(Formatting, DurationTexts) {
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
    EXPECT_FALSE(format_duration_live(1e300).empty());
    EXPECT_FALSE(format_duration_compact(std::numeric_limits<double>::infinity()).empty());
}

TEST(Formatting, LastRefreshedUsesTheValuesOwnClock) {
    const auto value = DateTime::from_civil({2026, 3, 4, 7, 5, 9, 123456}, 3600);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(format_last_refreshed(*value), "07:05:09");
    EXPECT_EQ(format_last_refreshed(value->to_utc()), "06:05:09");
}

} // namespace
} // namespace lumivane

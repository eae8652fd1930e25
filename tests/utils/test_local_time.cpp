#include "utils/local_time.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override { test::reread_time_zone(); }
    void TearDown() override { test::reread_time_zone(); }
};

TEST_F(LocalTimeTest, OffsetFollowsDaylightSaving) {
    // The Windows C runtime has no zone database: it reads TZ as name, hours west of UTC and a
    // summer-time name, with fixed rules that agree with Berlin's on these dates.
    test::ScopedEnv tz("TZ", test::kOnWindows ? "CET-1CEST" : "Europe/Berlin");
    test::reread_time_zone();
    const auto winter = *parse_timestamp("2024-01-15T12:00:00Z");
    const auto summer = *parse_timestamp("2024-07-15T12:00:00Z");
    EXPECT_EQ(local_offset_at(winter), 3600);
    EXPECT_EQ(local_offset_at(summer), 7200);
    EXPECT_EQ(to_local(summer).civil().hour, 14);
    // 23:30 UTC on the 15th is already the 16th in Berlin.
    EXPECT_EQ(local_date_of(*parse_timestamp("2024-07-15T23:30:00Z")), Date(2024, 7, 16));
}

TEST_F(LocalTimeTest, DayStartAndDateArithmetic) {
    const Date d(2024, 3, 5);
    EXPECT_EQ(to_storage_timestamp(start_of_day(d, 3600)), "2024-03-04T23:00:00Z");
    EXPECT_EQ(date_in_offset(*parse_timestamp("2024-03-04T23:30:00Z"), 3600), d);
    EXPECT_EQ(d.plus_days(-5), Date(2024, 2, 29));
    EXPECT_EQ(d.weekday(), 1); // a Tuesday
    EXPECT_EQ(weekday_name(d.weekday()), "Tuesday");
    EXPECT_EQ(month_short_name(d.month()), "Mar");
    EXPECT_EQ(d.iso(), "2024-03-05");
}

} // namespace
} // namespace lumivane

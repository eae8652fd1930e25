#include <gtest/gtest.h>

#include <filesystem>

#include "database/dashboard_fixture.h"

namespace lumivane {
namespace {

using ReportsTest = test::DashboardFixture;

constexpr const char* kNow = "2026-03-10T12:00:00Z"; // a Tuesday

std::vector<std::int64_t> daily_seconds(const ReportsData& r) {
    std::vector<std::int64_t> out;
    for (const auto& d : r.daily_usage) {
        out.push_back(d.duration_seconds);
    }
    return out;
}

TEST_F(ReportsTest, SlotsAndLabelsFollowTheRange) {
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    auto repo = repository(kNow);
    struct Case {
        int days;
        std::optional<Date> start;
        std::optional<Date> end;
        std::size_t slots;
        Date first_day;
        std::string first_label;
    };
    const Case cases[] = {
        {1, {}, {}, 1, Date(2026, 3, 10), "Tue\n10"},
        {0, {}, {}, 1, Date(2026, 3, 10), "Tue\n10"},
        {7, {}, {}, 7, Date(2026, 3, 4), "Wed\n04"},
        {30, {}, {}, 30, Date(2026, 2, 9), "09/02"},
        {7, Date(2026, 3, 1), Date(2026, 3, 7), 7, Date(2026, 3, 1), "Sun\n01"},
        {7, Date(2026, 3, 1), Date(2026, 3, 8), 8, Date(2026, 3, 1), "01/03"},
        {7, Date(2026, 3, 5), Date(2026, 3, 2), 1, Date(2026, 3, 5), "Thu\n05"}, // end before start
        {7, Date(2026, 3, 5), std::nullopt, 7, Date(2026, 3, 4), "Wed\n04"},     // one date alone: the last days
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_label);
        const auto report = repo.load_reports_data(c.days, c.start, c.end).value;
        ASSERT_TRUE(report);
        ASSERT_EQ(report->daily_usage.size(), c.slots);
        EXPECT_EQ(report->daily_usage.front().day, c.first_day);
        EXPECT_EQ(report->daily_usage.front().label, c.first_label);
    }
}

TEST_F(ReportsTest, RowAcrossLocalMidnightFillsBothDaysAndCountsOnce) {
    set_tz("Asia/Tokyo"); // +09:00: 14:00 to 16:00 UTC is 23:00 to 01:00 local
    seed().closed("code", "", "2026-03-07T14:00:00Z", "2026-03-07T16:00:00Z");
    const auto report = repository(kNow).load_reports_data(7, Date(2026, 3, 7), Date(2026, 3, 9)).value;
    ASSERT_TRUE(report);
    EXPECT_EQ(daily_seconds(*report), (std::vector<std::int64_t>{3600, 3600, 0}));
    EXPECT_EQ(report->total_sessions, 1);
    EXPECT_EQ(report->total_screen_time_seconds, 7200);
    EXPECT_EQ(report->most_active_day_label, "Saturday, Mar 07"); // the earlier of two equal days
    EXPECT_EQ(report->most_active_day_seconds, 3600);
}

TEST_F(ReportsTest, OverlapCountsOnceInTheTotalButFullyPerApplication) {
    seed().closed("firefox", "", "2026-03-10T09:00:00Z", "2026-03-10T10:00:00Z");
    seed().closed("spotify", "", "2026-03-10T09:30:00Z", "2026-03-10T10:30:00Z");
    seed().closed("code", "", "2026-03-10T11:00:00Z", "2026-03-10T11:30:00Z");
    seed().closed("code", "", "2026-03-10T11:40:00Z", "2026-03-10T11:40:00.500000Z");  // half a second
    seed().closed("slack", "", "2026-03-10T11:50:00Z", "2026-03-10T11:50:00.400000Z"); // below a second
    const auto report = repository(kNow).load_reports_data(1).value;
    ASSERT_TRUE(report);
    EXPECT_EQ(report->total_screen_time_seconds, 5400 + 1800);
    EXPECT_EQ(report->total_sessions, 5);
    // Equal seconds keep the order of first appearance.
    EXPECT_EQ(report->app_usage,
              (std::vector<AppUsageSummary>{{"Firefox", 3600}, {"Spotify", 3600}, {"VS Code", 1800}}));
    EXPECT_EQ(report->most_used_app_name, "Firefox");
    EXPECT_EQ(report->most_used_app_duration, 3600);
    // Percent of the applications' summed seconds (9000), not of the total.
    EXPECT_EQ(report->category_breakdown,
              (std::vector<CategoryShare>{{"Browsers", 3600, 40}, {"Music", 3600, 40}, {"Development", 1800, 20}}));
}

TEST_F(ReportsTest, EmptyAndFutureRangesGiveZeros) {
    EXPECT_FALSE(repository(kNow).load_reports_data(7).value); // no database
    seed().closed("code", "", "2026-01-10T09:00:00Z", "2026-01-10T10:00:00Z");
    for (const auto& [start, end] :
         {std::pair{Date(2026, 3, 1), Date(2026, 3, 3)}, std::pair{Date(2027, 1, 1), Date(2027, 1, 5)}}) {
        const auto report = repository(kNow).load_reports_data(7, start, end).value;
        ASSERT_TRUE(report);
        EXPECT_EQ(report->total_screen_time_seconds, 0);
        EXPECT_EQ(report->total_sessions, 0);
        EXPECT_TRUE(report->app_usage.empty());
        EXPECT_TRUE(report->category_breakdown.empty());
        EXPECT_EQ(report->most_used_app_name, "\u2014");
        EXPECT_EQ(report->most_used_app_duration, 0);
        EXPECT_EQ(report->daily_usage.front().day, start);
        EXPECT_EQ(report->most_active_day_seconds, 0);
        EXPECT_EQ(daily_seconds(*report), std::vector<std::int64_t>(report->daily_usage.size(), 0));
    }
    EXPECT_EQ(repository(kNow).load_reports_data(7, Date(2026, 3, 1), Date(2026, 3, 1)).value->most_active_day_label,
              "Sunday, Mar 01");
}

TEST_F(ReportsTest, RangesAreHeldWithinTheStorableYears) {
    // The last local day of year 9999 ends in year 10000 west of Greenwich and the first day
    // of year 1 starts in year 0 east of it: neither may lose the rows inside the range.
    seed().closed("code", "", "9999-12-31T22:00:00Z", "9999-12-31T23:00:00Z");
    seed().closed("code", "", "9999-12-31T23:59:59Z", "9999-12-31T23:59:59.900000Z");
    seed().closed("firefox", "", "0001-01-01T02:00:00Z", "0001-01-01T03:00:00Z");
    seed().closed("slack", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    const struct {
        const char* tz;
        Date start;
        Date end;
        Date first_day;
        std::size_t slots;
        std::int64_t total;
        std::int64_t sessions;
    } cases[] = {
        {"America/New_York", Date(9999, 12, 31), Date(9999, 12, 31), Date(9999, 12, 31), 1, 3600, 2},
        {"America/New_York", Date(9999, 12, 30), Date(10000, 1, 4), Date(9999, 12, 30), 2, 3600, 2},
        {"Asia/Tokyo", Date(-5, 1, 1), Date(0, 12, 31), Date(1, 1, 1), 1, 3600, 1},
        {"Asia/Tokyo", Date(0, 12, 20), Date(1, 1, 1), Date(1, 1, 1), 1, 3600, 1},
        {"UTC", Date(10001, 1, 1), Date(10002, 1, 1), Date(9999, 12, 31), 1, 3600, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.start.iso());
        set_tz(c.tz);
        const auto report = repository(kNow).load_reports_data(7, c.start, c.end).value;
        ASSERT_TRUE(report);
        ASSERT_EQ(report->daily_usage.size(), c.slots);
        EXPECT_EQ(report->daily_usage.front().day, c.first_day);
        EXPECT_EQ(report->total_screen_time_seconds, c.total);
        EXPECT_EQ(report->total_sessions, c.sessions);
    }
}

TEST_F(ReportsTest, RepeatedWithinTheLifetimeFromTheCache) {
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    DateTime now = *parse_timestamp(kNow);
    auto repo = repository([&now] { return now; });
    ASSERT_EQ(repo.load_reports_data(7).value->total_screen_time_seconds, 600);
    const auto stamp = std::filesystem::last_write_time(m_db_path);
    seed().closed("code", "", "2026-03-10T10:00:00Z", "2026-03-10T10:10:00Z");
    std::filesystem::last_write_time(m_db_path, stamp);
    now = now.plus_seconds(3);
    EXPECT_EQ(repo.load_reports_data(7).value->total_screen_time_seconds, 600);
    now = now.plus_seconds(0.5);
    EXPECT_EQ(repo.load_reports_data(7).value->total_screen_time_seconds, 1200);
}

} // namespace
} // namespace lumivane

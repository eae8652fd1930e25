/*
 * Checks the figures that load_insights_data derives for the current local day: merged sessions,
 * switches between applications, top application, hourly activity and shares. Rows written through
 * seed() are read by a repository with a fixed clock, and the result is empty when today has
 * nothing to count. Yesterday's switches are optional, so the tests tell "no switches" (0) from
 * "no sessions to judge by" (nullopt).
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "database/dashboard_fixture.h"

namespace lumivane {
namespace {

using InsightsTest = test::DashboardFixture;

constexpr const char* kNow = "2026-03-10T20:00:00Z";

TEST_F(InsightsTest, MergedSessionsSwitchesAndShares) {
    seed().closed("code", "a.cpp", "2026-03-10T10:00:00Z", "2026-03-10T10:30:00Z");
    seed().closed("firefox", "Docs", "2026-03-10T10:30:00Z", "2026-03-10T10:31:00Z");
    seed().closed("code", "b.cpp", "2026-03-10T10:31:00Z", "2026-03-10T11:00:00Z");
    seed().closed("code", "c.cpp", "2026-03-10T11:01:00Z", "2026-03-10T11:02:00Z"); // 60 s gap: joins
    seed().closed("slack", "General", "2026-03-09T09:00:00Z", "2026-03-09T09:10:00Z");

    const auto insights = repository(kNow).load_insights_data().value;
    ASSERT_TRUE(insights);
    // The last two VS Code rows join over their 60 s gap, leaving VS Code, Firefox, VS Code: three
    // sessions and two switches.
    EXPECT_EQ(insights->total_sessions_today, 3);
    EXPECT_EQ(insights->switches_today, 2);
    // Yesterday's single Slack session makes this 0 instead of nullopt.
    EXPECT_EQ(insights->switches_yesterday, 0);
    EXPECT_EQ(insights->most_used_app_name, "VS Code");
    EXPECT_EQ(insights->most_active_app, "VS Code");
    EXPECT_EQ(insights->most_used_app_duration, 1800 + 1740 + 60);
    EXPECT_EQ(insights->most_used_app_percentage, 98); // 3600 of 3660, truncated
    EXPECT_EQ(insights->longest_session_app, "VS Code");
    // The joined session runs from 10:31 to 11:02, or 1860 s, but its gap is not counted: 1740 +
    // 60 = 1800, the same as the first session.
    EXPECT_EQ(insights->longest_session_duration, 1800);
    EXPECT_EQ(insights->longest_focus_period_seconds, 1800);
    EXPECT_EQ(insights->avg_session_length_seconds, 3660 / 3);
    EXPECT_EQ(insights->peak_hour_start, 10);
    // The hour sums all applications: 1800 + 60 + 1740.
    EXPECT_EQ(insights->peak_hour_duration, 3600);
    EXPECT_EQ(insights->hourly_activity[11], 60);
    // 3660 s is about 1.017 hours; the expected figure is 1.0, not the exact quotient.
    EXPECT_DOUBLE_EQ(insights->total_active_hours, 1.0);
    EXPECT_EQ(insights->usage_distribution, (std::vector<AppUsageSummary>{{"VS Code", 3600}, {"Firefox", 60}}));
    // Each share is truncated by itself (60 of 3660 gives 1), so the shares need not add up to
    // 100.
    EXPECT_EQ(insights->category_breakdown,
              (std::vector<CategoryShare>{{"Development", 3600, 98}, {"Browsers", 60, 1}}));
}

TEST_F(InsightsTest, TiesGoToTheFirstUsedAndPercentagesAreTruncated) {
    seed().closed("firefox", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    seed().closed("code", "", "2026-03-10T10:00:00Z", "2026-03-10T10:10:00Z");
    seed().closed("spotify", "", "2026-03-10T11:00:00Z", "2026-03-10T11:10:00Z");
    const auto insights = repository(kNow).load_insights_data().value;
    ASSERT_TRUE(insights);
    EXPECT_EQ(insights->most_used_app_name, "Firefox");
    EXPECT_EQ(insights->most_used_app_percentage, 33);
    EXPECT_EQ(insights->longest_session_app, "Firefox");
    EXPECT_EQ(insights->peak_hour_start, 9);
    EXPECT_EQ(insights->switches_yesterday, std::nullopt);
    // Equal categories do not follow first use: Development stands before Browsers although
    // Firefox ran first.
    EXPECT_EQ(insights->category_breakdown,
              (std::vector<CategoryShare>{{"Development", 600, 33}, {"Browsers", 600, 33}, {"Music", 600, 33}}));
}

TEST_F(InsightsTest, HourlySplitAcrossHoursAndADaylightSavingChange) {
    set_tz("Europe/Berlin"); // clocks go from 02:00 CET to 03:00 CEST at 01:00 UTC on 29 March 2026
    seed().closed("code", "", "2026-03-28T23:50:00Z", "2026-03-29T00:10:00Z");    // 00:50 to 01:10 CET
    seed().closed("firefox", "", "2026-03-29T00:30:00Z", "2026-03-29T01:30:00Z"); // 01:30 CET to 03:30 CEST
    seed().closed("slack", "", "2026-03-29T01:40:00Z", "2026-03-29T01:50:00Z");   // 03:40 CEST
    const auto insights = repository("2026-03-29T10:00:00Z").load_insights_data().value;
    ASSERT_TRUE(insights);
    std::vector<std::int64_t> expected(24, 0);
    expected[0] = 600;
    // Ten minutes of the VS Code row after 01:00 plus the first half hour of the Firefox row.
    expected[1] = 600 + 1800;
    expected[2] = 1800; // the session keeps reading in the offset of its start
    // Local clocks skip 02:00 to 03:00 on this day, yet the slot is filled: at the CET offset of
    // its start, Firefox's second half hour reads as 02:00 to 02:30. Slack starts after the change
    // and lands in hour 3.
    expected[3] = 600;
    EXPECT_EQ(insights->hourly_activity, expected);
    EXPECT_EQ(insights->peak_hour_start, 1);
}

TEST_F(InsightsTest, NothingWithoutAWholeSecondToday) {
    EXPECT_FALSE(repository(kNow).load_insights_data().value); // no database
    seed().closed("code", "", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    // Only 0.6 s of this row fall after midnight, too little to count as use today.
    seed().closed("code", "", "2026-03-09T23:59:30Z", "2026-03-10T00:00:00.600000Z");
    EXPECT_FALSE(repository(kNow).load_insights_data().value);
    // The exclusion names the application as displayed, while the row stores "firefox". The hour
    // added next would otherwise give today a result.
    exclude({"Firefox"});
    seed().closed("firefox", "", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    EXPECT_FALSE(repository(kNow).load_insights_data().value);
}

// Whether today is the first day of tracking or comes after a day off.
TEST_F(InsightsTest, TrackedBeforeToday) {
    // The last case leaves only 0.5 s on yesterday's side of midnight: enough to count as tracked
    // before today, but not as a session, so yesterday's switches stay nullopt.
    const struct {
        const char* name;
        const char* earlier_start; // nullptr: nothing before today
        const char* earlier_end;
        bool tracked_before;
        std::optional<std::int64_t> switches_yesterday;
    } cases[] = {
        {"first day", nullptr, nullptr, false, std::nullopt},
        {"one session yesterday", "2026-03-09T10:00:00Z", "2026-03-09T10:10:00Z", true, 0},
        {"a day off after earlier use", "2026-03-02T10:00:00Z", "2026-03-02T10:10:00Z", true, std::nullopt},
        {"ran into today from yesterday", "2026-03-09T23:59:59.5Z", "2026-03-10T00:05:00Z", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed connection has to go before its file does; the next seed() call then starts a
        // new database, and no case sees the rows of the one before.
        m_seed.reset();
        std::filesystem::remove(m_db_path);
        seed().closed("code", "", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
        if (c.earlier_start != nullptr) {
            // The earlier row is inserted after today's, so insertion order differs from time
            // order here.
            seed().closed("firefox", "", c.earlier_start, c.earlier_end);
        }
        const auto insights = repository(kNow).load_insights_data().value;
        ASSERT_TRUE(insights);
        EXPECT_EQ(insights->tracked_before_today, c.tracked_before);
        EXPECT_EQ(insights->switches_yesterday, c.switches_yesterday);
    }
}

} // namespace
} // namespace lumivane

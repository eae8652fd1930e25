/*
 * Checks the per-application figures that load_app_details returns: seconds, row count, average,
 * last activity, order and day range. Tests write rows through seed(), read them through a
 * repository whose clock they set, and compare the list. The later tests keep one repository over
 * several reads because its cached answers are what they examine, so the first read has to come
 * before the change.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "database/dashboard_fixture.h"

namespace lumivane {
namespace {

using ApplicationsTest = test::DashboardFixture;

constexpr const char* kNow = "2026-03-10T12:00:00Z";

TEST_F(ApplicationsTest, UnionCountAverageAndOrder) {
    // Three rows of 10 s (the title changed twice).
    seed().closed("code", "a", "2026-03-10T09:00:00Z", "2026-03-10T09:00:10Z");
    seed().closed("code", "b", "2026-03-10T09:00:10Z", "2026-03-10T09:00:20Z");
    seed().closed("code", "c", "2026-03-10T09:00:20Z", "2026-03-10T09:00:30Z");
    // Overlapping rows [0, 100) and [50, 150).
    seed().closed("firefox", "a", "2026-03-10T10:00:00Z", "2026-03-10T10:01:40Z");
    seed().closed("firefox", "b", "2026-03-10T10:00:50Z", "2026-03-10T10:02:30Z");
    // Equal seconds: ordered by lower-cased name.
    seed().closed("spotify", "x", "2026-03-10T11:00:00Z", "2026-03-10T11:00:30Z");

    const auto apps = repository(kNow).load_app_details().value;
    ASSERT_EQ(apps.size(), 3u);
    // The two rows cover 150 s together, although their lengths add up to 200. The average divides
    // the covered time by the row count: 150 / 2 = 75.
    EXPECT_EQ(apps[0], (AppDetailedStats{"Firefox", 150, 2, 75, *parse_timestamp("2026-03-10T10:02:30Z")}));
    EXPECT_EQ(apps[1], (AppDetailedStats{"Spotify", 30, 1, 30, *parse_timestamp("2026-03-10T11:00:30Z")}));
    EXPECT_EQ(apps[2], (AppDetailedStats{"VS Code", 30, 3, 10, *parse_timestamp("2026-03-10T09:00:30Z")}));
}

TEST_F(ApplicationsTest, RangeCoversTodayAndTheDaysBefore) {
    set_tz("America/New_York");                                                   // -04:00 in March 2026 after the 8th
    seed().closed("code", "", "2026-03-04T15:00:00Z", "2026-03-04T15:10:00Z");    // six days ago
    seed().closed("firefox", "", "2026-03-03T15:00:00Z", "2026-03-03T15:10:00Z"); // seven days ago
    seed().closed("slack", "", "2026-03-10T03:00:00Z", "2026-03-10T03:10:00Z");   // 23:00 local yesterday
    // Its second time is 10 s before kNow, yet the row counts up to kNow: 3600 s against 600 s for
    // the others, so it leads every list below.
    seed().open("spotify", "", "2026-03-10T11:00:00Z", "2026-03-10T11:59:50Z");

    struct Case {
        int days;
        std::vector<std::string> names;
    };
    // Zero and negative ranges act as one day. Seven days reach back to 4 March, which leaves out
    // the Firefox row of 3 March. The 600 s ties sort by the displayed name: the stored "code"
    // would come before "firefox", but "VS Code" comes last.
    const Case cases[] = {
        {1, {"Spotify"}},
        {0, {"Spotify"}},
        {-3, {"Spotify"}},
        {2, {"Spotify", "Slack"}},
        {7, {"Spotify", "Slack", "VS Code"}},
        {30, {"Spotify", "Firefox", "Slack", "VS Code"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        std::vector<std::string> names;
        for (const auto& app : repository(kNow).load_app_details(c.days).value) {
            names.push_back(app.app_name);
        }
        EXPECT_EQ(names, c.names);
    }
    // The open row was active up to now; last_active reads in the local offset.
    const auto today = repository(kNow).load_app_details(1).value;
    ASSERT_TRUE(today[0].last_active);
    EXPECT_EQ(*today[0].last_active, *parse_timestamp(kNow));
    EXPECT_EQ(today[0].last_active->offset_seconds(), -4 * 3600);
}

TEST_F(ApplicationsTest, CachedWhileTheFileIsUnchangedAndClearedByAReset) {
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    auto repo = repository(kNow);
    ASSERT_EQ(repo.load_app_details(7).value.size(), 1u);

    // A write that keeps the modification time is not seen within the lifetime.
    const auto stamp = std::filesystem::last_write_time(m_db_path);
    seed().closed("firefox", "", "2026-03-10T10:00:00Z", "2026-03-10T10:10:00Z");
    // Putting the old time back hides the write, and the fixed clock keeps the cached answer from
    // ageing, so the 7-day read still returns one row.
    std::filesystem::last_write_time(m_db_path, stamp);
    EXPECT_EQ(repo.load_app_details(7).value.size(), 1u);
    EXPECT_EQ(repo.load_app_details(1).value.size(), 2u); // another key

    // A reset from 09:05 removes the Firefox row, which starts later, and cuts the 09:00 to 09:10
    // row down to its first 300 s.
    ASSERT_TRUE(repo.reset_today(*parse_timestamp("2026-03-10T09:05:00Z")));
    // With the old time restored again, a changed file time cannot explain the new answer; the
    // reset itself must have dropped the cached one.
    std::filesystem::last_write_time(m_db_path, stamp);
    const auto after = repo.load_app_details(7).value;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].duration_seconds, 300);
}

TEST_F(ApplicationsTest, AClockSetBackAcrossMidnightIsNoCacheHit) {
    set_tz("UTC");
    seed().closed("code", "", "2026-03-09T23:00:00Z", "2026-03-09T23:30:00Z");
    seed().closed("firefox", "", "2026-03-10T00:00:10Z", "2026-03-10T00:00:20Z");
    DateTime now = *parse_timestamp("2026-03-10T00:00:30Z");
    auto repo = repository([&now] { return now; });
    ASSERT_EQ(repo.load_app_details(1).value.at(0).app_name, "Firefox");
    // The clock is now 90 s before the cached read, so that entry has a negative age. A test for
    // "younger than the lifetime" alone would accept it and show Firefox for the wrong day.
    now = *parse_timestamp("2026-03-09T23:59:00Z"); // the clock is set back; nothing is written
    const auto today = repo.load_app_details(1).value;
    EXPECT_EQ(today, repository([&now] { return now; }).load_app_details(1).value);
    EXPECT_EQ(today.at(0).app_name, "VS Code");
}

TEST_F(ApplicationsTest, AWriteThatReachesOnlyTheWriteAheadLogIsSeen) {
    seed().connection().exec("PRAGMA journal_mode=WAL"); // as the daemon keeps its file
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
    auto repo = repository(kNow);
    ASSERT_EQ(repo.load_app_details(7).value.size(), 1u);
    // In this mode a commit goes to the log beside the database, and the main file can keep its
    // modification time until a checkpoint. Watching the main file alone could miss this row.
    seed().closed("firefox", "", "2026-03-10T10:00:00Z", "2026-03-10T10:10:00Z");
    EXPECT_EQ(repo.load_app_details(7).value.size(), 2u);
}

} // namespace
} // namespace lumivane

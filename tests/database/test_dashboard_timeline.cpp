/*
 * Seeds rows through the fixture, reads them back with load_timeline_sessions for a fixed current
 * time, and checks what the timeline makes of them: clipped to the local day, counted in whole
 * seconds, newest first. A database that is absent or unreadable gives an empty list.
 */
#include <gtest/gtest.h>

#include "database/dashboard_fixture.h"

namespace lumivane {
namespace {

using TimelineTest = test::DashboardFixture;

std::string stamp(const DateTime& t) {
    return to_storage_timestamp(t);
}

TEST_F(TimelineTest, TodaysRowsClippedToTheLocalDayNewestFirst) {
    set_tz("Europe/Berlin"); // +01:00 in March: today starts at 23:00 UTC the day before
    seed().closed("firefox", "Old", "2026-03-09T21:00:00Z", "2026-03-09T22:00:00Z");       // yesterday only
    seed().closed("firefox", "Night", "2026-03-09T22:30:00Z", "2026-03-09T23:20:00Z");     // across midnight
    seed().closed("code", "Blink", "2026-03-09T22:59:30Z", "2026-03-09T23:00:00.600000Z"); // 0.6 s today
    seed().closed("code", "main.cpp", "2026-03-10T08:00:00Z", "2026-03-10T08:30:00.750000Z");
    seed().open("slack", "General", "2026-03-10T11:50:00Z", "2026-03-10T11:59:55Z");

    const auto sessions = repository("2026-03-10T12:00:00Z").load_timeline_sessions().value;
    // Old ends before the day starts at 23:00 UTC, and Blink has 0.6 s of today, less than one
    // whole second, so two of the five rows drop out.
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].app_name, "Slack");
    EXPECT_EQ(stamp(sessions[0].end_time), "2026-03-10T12:00:00Z"); // an open row ends now
    EXPECT_EQ(sessions[0].duration_seconds, 600);
    EXPECT_EQ(sessions[1].window_title, "main.cpp");
    // 08:00:00 to 08:30:00.75 is 1800.75 s; the fraction is cut off.
    EXPECT_EQ(sessions[1].duration_seconds, 1800);
    EXPECT_EQ(sessions[2].window_title, "Night");
    // Only the start is clipped: 23:00 to 23:20 leaves 1200 of the 3000 seconds stored.
    EXPECT_EQ(stamp(sessions[2].start_time), "2026-03-09T23:00:00Z");
    EXPECT_EQ(sessions[2].duration_seconds, 1200);
}

TEST_F(TimelineTest, WholeSecondsOfAFractionalClipAreExact) {
    // 10:00:00.3 to 10:01:00.3 is 60 s; epoch seconds in a double would give 59.99999...
    seed().closed("code", "x", "2026-03-10T10:00:00.300000Z", "2026-03-10T10:01:00.300000Z");
    const auto sessions = repository("2026-03-10T12:00:00Z").load_timeline_sessions().value;
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].duration_seconds, 60);
}

TEST_F(TimelineTest, MissingOrBrokenDatabaseGivesNothing) {
    EXPECT_TRUE(repository("2026-03-10T12:00:00Z").load_timeline_sessions().value.empty());
    test::write_file(m_db_path, "not a database at all, just text");
    EXPECT_TRUE(repository("2026-03-10T12:00:00Z").load_timeline_sessions().value.empty());
}

} // namespace
} // namespace lumivane

#include <gtest/gtest.h>

#include <ostream>

#include "database/dashboard_fixture.h"

namespace lumivane {

// Readable failures for the records compared below.
void PrintTo(const AppUsageSummary& a, std::ostream* os) {
    *os << a.app_name << ": " << a.duration_seconds;
}
void PrintTo(const ActiveAppStatus& a, std::ostream* os) {
    *os << a.app_name << " / " << a.window_title << " since " << to_storage_timestamp(a.started_at) << ", "
        << a.elapsed_seconds << " s";
}

namespace {

using SnapshotTest = test::DashboardFixture;

std::vector<std::int64_t> week_seconds(const DashboardSnapshot& s) {
    std::vector<std::int64_t> out;
    for (const auto& d : s.weekly_days) {
        out.push_back(d.duration_seconds);
    }
    return out;
}

void expect_empty_form(const DashboardSnapshot& s) {
    EXPECT_EQ(s.total_today_seconds, 0);
    EXPECT_EQ(s.total_yesterday_seconds, 0);
    EXPECT_EQ(s.total_last7days_seconds, 0);
    EXPECT_EQ(s.total_today_sessions, 0);
    EXPECT_FALSE(s.active_app);
    EXPECT_TRUE(s.all_apps.empty());
    EXPECT_TRUE(s.top_apps.empty());
    ASSERT_EQ(s.hourly_labels.size(), 24u);
    EXPECT_EQ(s.hourly_labels.front(), "00");
    EXPECT_EQ(s.hourly_labels.back(), "23");
    EXPECT_EQ(s.hourly_values, std::vector<double>(24, 0.0));
    EXPECT_TRUE(s.weekly_days.empty());
    EXPECT_TRUE(s.weekly_labels.empty());
    EXPECT_TRUE(s.weekly_values.empty());
}

TEST_F(SnapshotTest, MissingFileGivesEmptySnapshotDatedToday) {
    auto repo = repository("2026-03-10T12:00:00Z");
    const DashboardSnapshot s = repo.load_snapshot(Date(2026, 3, 1));
    EXPECT_EQ(s.status_message, "Database not found: " + m_db_path.string());
    expect_empty_form(s);
    EXPECT_EQ(date_in_offset(s.last_refreshed, s.last_refreshed.offset_seconds()), Date(2026, 3, 10));
    EXPECT_FALSE(repo.load_active_app().value);
    EXPECT_FALSE(std::filesystem::exists(m_db_path));
}

TEST_F(SnapshotTest, UnreadableFilesGiveTheErrorAndStayUntouched) {
    const struct {
        std::string content;
        std::string message;
    } cases[] = {
        {"", "Could not read database: no such table: app_sessions"},
        {std::string(4096, 'x'), "Could not read database: file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        test::write_file(m_db_path, c.content);
        auto repo = repository("2026-03-10T12:00:00Z");
        const DashboardSnapshot s = repo.load_snapshot();
        EXPECT_EQ(s.status_message, c.message);
        expect_empty_form(s);
        EXPECT_FALSE(repo.load_active_app().value);
        EXPECT_EQ(test::read_file(m_db_path), c.content);
    }
}

TEST_F(SnapshotTest, EmptyDayStillHasSevenDaysAndTheLiveApplication) {
    seed().open("firefox", "News", "2026-03-10T11:59:00Z", "2026-03-10T11:59:55Z");
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot(Date(2026, 3, 1));
    EXPECT_EQ(s.status_message, "Connected to Lumivane database");
    EXPECT_EQ(s.total_today_seconds, 0);
    EXPECT_EQ(week_seconds(s), std::vector<std::int64_t>(7, 0));
    EXPECT_EQ(s.weekly_values, std::vector<double>(7, 0.0));
    EXPECT_EQ(s.hourly_values, std::vector<double>(24, 0.0));
    ASSERT_TRUE(s.active_app);
    EXPECT_EQ(s.active_app->app_name, "Firefox");
    EXPECT_EQ(s.active_app->elapsed_seconds, 60);
    // The day asked for, at the moment's local time of day.
    EXPECT_EQ(to_storage_timestamp(s.last_refreshed), "2026-03-01T12:00:00Z");
    EXPECT_EQ(s.weekly_days.front().day, Date(2026, 2, 23));
    EXPECT_EQ(s.weekly_labels.back(), "Sun\n01");
}

TEST_F(SnapshotTest, RowAcrossLocalMidnightCountsInBothDays) {
    set_tz("XXX-2");                                                                  // UTC+2, no daylight saving
    seed().closed("firefox", "Docs", "2026-03-09T21:30:00Z", "2026-03-09T22:30:00Z"); // 23:30 to 00:30 local
    auto repo = repository("2026-03-10T10:00:00Z");

    const DashboardSnapshot today = repo.load_snapshot();
    EXPECT_EQ(today.total_today_seconds, 1800);
    EXPECT_EQ(today.total_yesterday_seconds, 1800);
    EXPECT_EQ(today.total_today_sessions, 1);
    EXPECT_EQ(today.hourly_values[0], 0.5);
    EXPECT_EQ(today.weekly_days.back().day, Date(2026, 3, 10));
    EXPECT_EQ(week_seconds(today), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 1800, 1800}));
    EXPECT_EQ(today.total_last7days_seconds, 3600);
    EXPECT_EQ(today.total_last7days_sessions, 1);
    EXPECT_EQ(today.last_refreshed.offset_seconds(), 7200);

    const DashboardSnapshot before = repo.load_snapshot(Date(2026, 3, 9));
    EXPECT_EQ(before.total_today_seconds, 1800);
    EXPECT_EQ(before.total_today_sessions, 1);
    EXPECT_EQ(before.hourly_values[23], 0.5);
    EXPECT_EQ(before.all_apps, (std::vector<AppUsageSummary>{{"Firefox", 1800}}));
}

TEST_F(SnapshotTest, DaysAcrossADaylightSavingChangeUseTodaysOffset) {
    set_tz("CET-1CEST,M3.5.0,M10.5.0/3");                                          // summer time from 2026-03-29 02:00
    seed().closed("firefox", "A", "2026-03-28T21:30:00Z", "2026-03-28T22:00:00Z"); // 22:30 CET on the 28th
    seed().closed("code", "B", "2026-03-28T22:30:00Z", "2026-03-28T23:00:00Z");    // 23:30 CET on the 28th
    const DashboardSnapshot s = repository("2026-03-30T10:00:00Z").load_snapshot(Date(2026, 3, 29));
    // Every day is taken at today's +02:00, 24 hours long, so the second row belongs to the 29th.
    EXPECT_EQ(s.total_today_seconds, 1800);
    EXPECT_EQ(s.total_yesterday_seconds, 1800);
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"VS Code", 1800}}));
    EXPECT_EQ(s.hourly_values[0], 0.5);
    EXPECT_EQ(s.hourly_values.size(), 24u);
    EXPECT_EQ(week_seconds(s), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 1800, 1800}));
    EXPECT_EQ(to_storage_timestamp(s.last_refreshed), "2026-03-29T10:00:00Z");
    EXPECT_EQ(s.last_refreshed.offset_seconds(), 7200);
}

TEST_F(SnapshotTest, OverlapsCountOnce) {
    seed().closed("code", "a.cpp", "2026-03-10T10:00:00Z", "2026-03-10T10:30:00Z");
    seed().closed("code", "b.cpp", "2026-03-10T10:15:00Z", "2026-03-10T10:45:00Z");
    seed().closed("firefox", "Docs", "2026-03-10T10:40:00Z", "2026-03-10T11:00:00Z");
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot();
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"VS Code", 2700}, {"Firefox", 1200}}));
    EXPECT_EQ(s.total_today_seconds, 3600); // less than the sum of the applications
    EXPECT_EQ(s.total_today_sessions, 3);
    EXPECT_EQ(s.hourly_values[10], 1.0);
    EXPECT_EQ(s.weekly_values.back(), 1.0);
    EXPECT_EQ(s.top_app_last7days_seconds, 2700);
}

TEST_F(SnapshotTest, ApplicationsOrderedAndTrimmed) {
    seed().closed("firefox", "", "2026-03-10T01:00:00Z", "2026-03-10T01:15:00Z");
    seed().closed("vivaldi", "", "2026-03-10T02:00:00Z", "2026-03-10T02:10:00Z");
    seed().closed("code", "", "2026-03-10T03:00:00Z", "2026-03-10T03:10:00Z");
    seed().closed("slack", "", "2026-03-10T04:00:00Z", "2026-03-10T04:05:00Z");
    seed().closed("discord", "", "2026-03-10T05:00:00Z", "2026-03-10T05:03:20Z");
    seed().closed("zoom", "", "2026-03-10T06:00:00Z", "2026-03-10T06:01:40Z");
    seed().closed("spotify", "", "2026-03-10T07:00:00Z", "2026-03-10T07:00:00.700000Z");
    seed().closed("vlc", "", "2026-03-10T08:00:00Z", "2026-03-10T08:00:00.500000Z");
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot();
    // Equal seconds: case-insensitive order puts Vivaldi before VS Code. Under a second: left out.
    const std::vector<AppUsageSummary> expected = {{"Firefox", 900}, {"Vivaldi", 600}, {"VS Code", 600},
                                                   {"Slack", 300},   {"Discord", 200}, {"Zoom", 100}};
    EXPECT_EQ(s.all_apps, expected);
    EXPECT_EQ(s.top_apps, std::vector<AppUsageSummary>(expected.begin(), expected.begin() + 5));
    EXPECT_EQ(s.total_today_seconds, 2701); // the two fractions still add to the union
    EXPECT_EQ(s.total_today_sessions, 8);
    EXPECT_EQ(s.hourly_values[1], 0.25);
    EXPECT_EQ(s.hourly_values[5], 0.06); // 200 s
}

TEST_F(SnapshotTest, ExcludedApplicationVanishesEverywhere) {
    exclude({"Slack"});
    seed().closed("com.slack.Slack", "general", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    seed().closed("firefox", "notes - slack", "2026-03-10T09:00:00Z", "2026-03-10T09:30:00Z");
    seed().closed("firefox", "News", "2026-03-10T08:00:00Z", "2026-03-10T08:10:00Z");
    seed().open("slack", "general", "2026-03-10T11:50:00Z", "2026-03-10T11:59:59Z");
    auto repo = repository("2026-03-10T12:00:00Z");
    const DashboardSnapshot s = repo.load_snapshot();
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"Firefox", 600}}));
    EXPECT_EQ(s.total_today_seconds, 600);
    EXPECT_EQ(s.total_today_sessions, 1);
    EXPECT_FALSE(s.active_app);
    EXPECT_FALSE(repo.load_active_app().value);
}

TEST_F(SnapshotTest, ExclusionChangesTakeEffectOnTheNextCall) {
    seed().closed("slack", "general", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    seed().closed("firefox", "News", "2026-03-10T08:00:00Z", "2026-03-10T08:10:00Z");
    auto repo = repository("2026-03-10T12:00:00Z");
    EXPECT_EQ(repo.load_snapshot().total_today_seconds, 4200);
    m_settings->add_excluded_application("Slack");
    EXPECT_EQ(repo.load_snapshot().all_apps, (std::vector<AppUsageSummary>{{"Firefox", 600}}));
    m_settings->remove_excluded_application("slack");
    EXPECT_EQ(repo.load_snapshot().total_today_seconds, 4200);
}

TEST_F(SnapshotTest, LiveApplicationFreshness) {
    const struct {
        const char* heartbeat;
        bool live;
        std::int64_t counted; // seconds of the open row in the snapshot
    } cases[] = {
        {"2026-03-10T10:04:39.100000Z", true, 300}, // 20.9 s old: 20 whole seconds
        {"2026-03-10T10:04:39Z", false, 279},       // 21 s old: stale, counted up to the heartbeat
        {"", false, 0},                             // no heartbeat: the start, long past
        {"not a time", true, 300},                  // unreadable: no freshness test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heartbeat);
        std::filesystem::remove(m_db_path);
        m_seed.reset();
        seed().add("firefox", std::string("Inbox"), std::string("2026-03-10T10:00:00Z"), std::nullopt,
                   std::string(c.heartbeat));
        auto repo = repository("2026-03-10T10:05:00Z");
        const auto live = repo.load_active_app().value;
        ASSERT_EQ(live.has_value(), c.live);
        if (live) {
            EXPECT_EQ(*live, (ActiveAppStatus{"Firefox", "Inbox", *parse_timestamp("2026-03-10T10:00:00Z"), 300}));
        }
        const DashboardSnapshot s = repo.load_snapshot();
        EXPECT_EQ(s.active_app, live);
        EXPECT_EQ(s.total_today_seconds, c.counted);
    }
}

TEST_F(SnapshotTest, NewestOpenRowIsTheLiveOne) {
    seed().open("firefox", "Old", "2026-03-10T09:00:00Z", "2026-03-10T11:59:50Z");
    seed().open("", "", "2026-03-10T11:00:00Z", "2026-03-10T11:59:50Z");
    const auto live = repository("2026-03-10T12:00:00Z").load_active_app().value;
    ASSERT_TRUE(live);
    EXPECT_EQ(live->app_name, "Unknown");
    EXPECT_EQ(live->elapsed_seconds, 3600);
}

TEST_F(SnapshotTest, OpenRowCountsUpToNowInEarlierDays) {
    seed().open("code", "main.cpp", "2026-03-09T23:00:00Z", "2026-03-10T01:59:58Z");
    auto repo = repository("2026-03-10T02:00:00Z");
    EXPECT_EQ(repo.load_snapshot(Date(2026, 3, 9)).total_today_seconds, 3600);
    EXPECT_EQ(repo.load_snapshot().total_today_seconds, 7200);
}

TEST_F(SnapshotTest, RowsLongerThanTheRangeAreFound) {
    // A closed row of five days and an open row of three, both begun long before the week.
    seed().closed("firefox", "Stream", "2026-03-05T00:00:00Z", "2026-03-10T01:00:00Z");
    seed().open("code", "main.cpp", "2026-03-07T12:00:00Z", "2026-03-10T11:59:59Z");
    for (int i = 0; i < 50; ++i) {
        const std::string start = "2026-02-1" + std::to_string(i % 10) + "T10:00:00Z";
        seed().closed("zoom", "Call", start, "2026-02-1" + std::to_string(i % 10) + "T10:00:30Z");
    }
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot();
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"VS Code", 43200}, {"Firefox", 3600}}));
    EXPECT_EQ(week_seconds(s), (std::vector<std::int64_t>{0, 86400, 86400, 86400, 86400, 86400, 43200}));
    EXPECT_EQ(s.total_last7days_sessions, 2);
    EXPECT_EQ(s.top_app_last7days_seconds, 5 * 86400 + 3600); // Firefox over the seven days
}

TEST_F(SnapshotTest, RowsWithoutAStoredDurationBegunBeforeTheRangeAreFound) {
    // Neither row carries a duration, so the longest stored one says nothing about them.
    seed().closed("zoom", "Call", "2026-03-10T08:00:00Z", "2026-03-10T08:00:30Z");
    seed().add("firefox", std::string("Stream"), std::string("2026-03-01T00:00:00Z"), std::string("soon"),
               std::string("soon"));
    seed().add("code", std::string("main.cpp"), std::string("2026-03-09T22:00:00Z"),
               std::string("2026-03-10T01:00:00Z"), std::string("2026-03-10T01:00:00Z"));
    seed().connection().exec("UPDATE app_sessions SET duration_seconds = NULL WHERE app_name = 'code'");
    auto repo = repository("2026-03-10T12:00:00Z");
    const DashboardSnapshot s = repo.load_snapshot();
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"Firefox", 43200}, {"VS Code", 3600}, {"Zoom", 30}}));
    EXPECT_EQ(s.total_yesterday_seconds, 86400);
    std::vector<std::string> timeline;
    for (const auto& session : repo.load_timeline_sessions().value) {
        timeline.push_back(session.app_name);
    }
    EXPECT_EQ(timeline, (std::vector<std::string>{"Zoom", "VS Code", "Firefox"}));
}

TEST_F(SnapshotTest, OpenRowOlderThanEveryClosedRowIsFound) {
    seed().closed("zoom", "Call", "2026-03-10T08:00:00Z", "2026-03-10T08:00:30Z");
    seed().open("code", "main.cpp", "2026-02-20T00:00:00Z", "2026-03-10T11:59:59Z");
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot();
    EXPECT_EQ(s.all_apps, (std::vector<AppUsageSummary>{{"VS Code", 43200}, {"Zoom", 30}}));
    EXPECT_EQ(s.total_last7days_seconds, 6 * 86400 + 43200);
}

TEST_F(SnapshotTest, FractionalEndJustAfterTheDayStartIsKept) {
    seed().closed("firefox", "", "2026-03-09T23:59:00Z", "2026-03-10T00:00:00.300000Z");
    const DashboardSnapshot s = repository("2026-03-10T12:00:00Z").load_snapshot();
    EXPECT_EQ(s.total_today_sessions, 1);
    EXPECT_EQ(s.total_yesterday_seconds, 60);
    EXPECT_EQ(s.total_today_seconds, 0);
}

TEST_F(SnapshotTest, RowReaderDropsAndReadsRows) {
    const struct {
        const char* name;
        std::optional<std::string> start;
        std::optional<std::string> end;
        std::int64_t today;
    } cases[] = {
        {"end equals start", "2026-03-10T10:00:00Z", "2026-03-10T10:00:00Z", 0},
        {"end before start", "2026-03-10T10:00:00Z", "2026-03-10T09:00:00Z", 0},
        {"unreadable start", "yesterday", "2026-03-10T10:00:00Z", 0},
        {"empty start", "", "2026-03-10T10:00:00Z", 0},
        {"unreadable end counts to now", "2026-03-10T11:00:00Z", "soon", 3600},
        {"start without offset is UTC", "2026-03-10T11:00:00", "2026-03-10T11:30:00Z", 1800},
        {"end with an offset", "2026-03-10T11:00:00Z", "2026-03-10T13:30:00+02:00", 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_db_path);
        m_seed.reset();
        seed().add("firefox", std::nullopt, c.start, c.end, c.end);
        EXPECT_EQ(repository("2026-03-10T12:00:00Z").load_snapshot().total_today_seconds, c.today);
    }
}

} // namespace
} // namespace lumivane

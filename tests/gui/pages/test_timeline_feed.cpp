// The Timeline page's rules that need no widget: texts, hours, signature, summary, rail.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "gui/pages/timeline_entries.h"
#include "gui/pages/timeline_feed.h"
#include "support/temp_dir.h"

namespace lumivane::timeline {
namespace {

// Central European time, written out so the test needs no time-zone database.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";

class TimelineFeedTest : public ::testing::Test {
protected:
    void SetUp() override { use_tz(kBerlin); }
    void TearDown() override {
        m_tz.reset();
        tzset();
    }
    void use_tz(const char* tz) {
        m_tz.reset();
        m_tz = std::make_unique<test::ScopedEnv>("TZ", tz);
        tzset();
    }
    std::unique_ptr<test::ScopedEnv> m_tz;
};

DateTime at(const char* instant) {
    return *parse_timestamp(instant);
}

TimelineSession session(const char* app, const char* start, const char* end, const char* title = "") {
    const DateTime s = at(start);
    const DateTime e = at(end);
    return TimelineSession{app, title, s, e, duration_seconds(s, e)};
}

TEST_F(TimelineFeedTest, HourAndTimeTexts) {
    const struct {
        int hour;
        const char* text;
    } hours[] = {{0, "12 AM"}, {1, "1 AM"}, {9, "9 AM"}, {11, "11 AM"}, {12, "12 PM"}, {13, "1 PM"}, {23, "11 PM"}};
    for (const auto& c : hours) {
        EXPECT_EQ(hour_label(c.hour), c.text) << c.hour;
    }
    // Local (UTC+1 in March) times; the marker is English under any locale.
    const struct {
        const char* instant;
        const char* text;
    } times[] = {
        {"2026-03-09T23:05:00Z", "12:05 AM"},
        {"2026-03-10T08:07:59Z", "9:07 AM"},
        {"2026-03-10T11:30:00Z", "12:30 PM"},
        {"2026-03-10T22:59:00Z", "11:59 PM"},
        {"2026-07-10T13:42:00Z", "3:42 PM"}, // summer time, UTC+2
    };
    for (const auto& c : times) {
        EXPECT_EQ(format_time_12h(at(c.instant)), c.text) << c.instant;
    }
    EXPECT_EQ(time_range_text(at("2026-03-10T13:05:00Z"), at("2026-03-10T13:48:00Z")), "2:05 PM \u2192 2:48 PM");
}

TEST_F(TimelineFeedTest, TitlesOverSixtyCharactersAreCut) {
    const std::string sixty(60, 'a');
    EXPECT_EQ(shorten_title(sixty), sixty);
    EXPECT_EQ(shorten_title(sixty + "b"), std::string(57, 'a') + "\u2026");
    EXPECT_EQ(shorten_title(""), "");
    // Characters, not bytes: sixty two-byte letters stay whole, and a cut never splits one.
    std::string umlauts;
    for (int i = 0; i < 60; ++i) {
        umlauts += "\u00e4";
    }
    EXPECT_EQ(shorten_title(umlauts), umlauts);
    const std::string cut = shorten_title(umlauts + "\u00e4");
    EXPECT_EQ(cut, umlauts.substr(0, 57 * 2) + "\u2026");
}

TEST_F(TimelineFeedTest, GroupsByLocalHourNewestFirst) {
    // Local 14:05, 09:10, 14:50 (a 14:50 session that runs into 15:20 stays under 2 PM).
    const std::vector<TimelineSession> shown = {
        session("A", "2026-03-10T13:05:00Z", "2026-03-10T13:20:00Z"),
        session("B", "2026-03-10T08:10:00Z", "2026-03-10T08:30:00Z"),
        session("C", "2026-03-10T13:50:00Z", "2026-03-10T14:20:00Z"),
    };
    const std::vector<HourGroup> groups = group_by_hour(shown);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].hour, 14);
    EXPECT_EQ(groups[0].members, (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(groups[0].hour_start, at("2026-03-10T13:00:00Z"));
    EXPECT_EQ(groups[1].hour, 9);
    EXPECT_EQ(groups[1].members, (std::vector<std::size_t>{1}));

    // Equal starts keep the list's order.
    const std::vector<TimelineSession> same_start = {
        session("A", "2026-03-10T13:05:00Z", "2026-03-10T13:06:00Z"),
        session("B", "2026-03-10T13:05:00Z", "2026-03-10T13:07:00Z"),
    };
    EXPECT_EQ(group_by_hour(same_start).front().members, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(group_by_hour({}).empty());
}

TEST_F(TimelineFeedTest, TheRepeatedHourOfTheAutumnChangeMakesTwoHeaders) {
    use_tz(kNewYork);
    // 1 November 2026: 1:10 AM EDT (05:10Z), then, after the clocks go back, 1:20 AM EST (06:20Z).
    const std::vector<TimelineSession> shown = {
        session("Later", "2026-11-01T06:20:00Z", "2026-11-01T06:30:00Z"),
        session("Earlier", "2026-11-01T05:10:00Z", "2026-11-01T05:30:00Z"),
        session("Midnight", "2026-11-01T04:10:00Z", "2026-11-01T04:20:00Z"),
    };
    const std::vector<HourGroup> groups = group_by_hour(shown);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(hour_label(groups[0].hour), "1 AM");
    EXPECT_EQ(groups[0].members, (std::vector<std::size_t>{0}));
    EXPECT_EQ(hour_label(groups[1].hour), "1 AM");
    EXPECT_EQ(groups[1].members, (std::vector<std::size_t>{1}));
    EXPECT_EQ(hour_label(groups[2].hour), "12 AM");
    EXPECT_EQ(format_time_12h(shown[0].start_time), "1:20 AM");
    EXPECT_EQ(format_time_12h(shown[1].start_time), "1:10 AM");
}

TEST_F(TimelineFeedTest, SignatureIgnoresDurationsAndEnds) {
    std::vector<TimelineSession> shown = {session("A", "2026-03-10T10:00:00Z", "2026-03-10T10:05:00Z", "t")};
    const StructureSignature before = structure_signature(shown, 50);
    shown[0].end_time = at("2026-03-10T10:09:00Z");
    shown[0].duration_seconds = 540;
    EXPECT_EQ(structure_signature(shown, 50), before);
    EXPECT_NE(structure_signature(shown, 100), before);
    for (auto change : {+[](TimelineSession& s) { s.app_name = "B"; }, +[](TimelineSession& s) { s.window_title = ""; },
                        +[](TimelineSession& s) { s.start_time = s.start_time.plus_micros(1); }}) {
        std::vector<TimelineSession> changed = shown;
        change(changed[0]);
        EXPECT_NE(structure_signature(changed, 50), before);
    }
    shown.push_back(session("B", "2026-03-10T09:00:00Z", "2026-03-10T09:05:00Z"));
    EXPECT_NE(structure_signature(shown, 50), before);
}

TEST_F(TimelineFeedTest, SummaryNamesTheLongestAndTheMostUsed) {
    const Summary none = summarize({});
    EXPECT_EQ(none.sessions, 0u);
    EXPECT_FALSE(none.longest_seconds);
    EXPECT_FALSE(none.most_used_app);

    // Newest first; Slack and Code both add up to 30 minutes, Slack was used last.
    const std::vector<TimelineSession> sessions = {
        session("Slack", "2026-03-10T11:00:00Z", "2026-03-10T11:10:00Z"),
        session("Code", "2026-03-10T10:00:00Z", "2026-03-10T10:25:00Z"),
        session("Slack", "2026-03-10T09:00:00Z", "2026-03-10T09:20:00Z"),
        session("Code", "2026-03-10T08:00:00Z", "2026-03-10T08:05:00Z"),
    };
    const Summary s = summarize(sessions);
    EXPECT_EQ(s.sessions, 4u);
    EXPECT_EQ(s.longest_seconds, 1500);
    EXPECT_EQ(s.most_used_app, "Slack");
}

TEST_F(TimelineFeedTest, PagingAndBackToTop) {
    EXPECT_EQ(shown_count(120, 50), 50u);
    EXPECT_EQ(shown_count(120, 150), 120u);
    EXPECT_TRUE(has_more(120, 100));
    EXPECT_FALSE(has_more(120, 150));
    EXPECT_FALSE(has_more(50, 50));
    EXPECT_TRUE(back_to_top_visible(251));
    EXPECT_FALSE(back_to_top_visible(250));
    EXPECT_EQ(back_to_top_geometry(QSize(1000, 700)), QRect(900, 644, 76, 32));
}

TEST(TimelineRail, LastRowHasNoLowerHalf) {
    const RailGeometry row = rail_geometry(65, false); // m = 32
    EXPECT_EQ(row.upper, QLineF(8, 0, 8, 26));
    ASSERT_TRUE(row.lower);
    EXPECT_EQ(*row.lower, QLineF(8, 38, 8, 65));
    EXPECT_EQ(row.glow, QRectF(0, 24, 16, 16));
    EXPECT_EQ(row.centre, QPointF(8, 32));
    EXPECT_EQ(row.dot, QRectF(5, 29, 6, 6));
    EXPECT_FALSE(rail_geometry(65, true).lower);
}

} // namespace
} // namespace lumivane::timeline

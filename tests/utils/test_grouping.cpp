/*
 * Checks how merge_consecutive_sessions joins neighbouring sessions of one application into
 * groups. Inputs are built from second offsets on a fixed day, so the results don't depend on the
 * machine's clock, and a gap can be read straight off the numbers in a case.
 */
#include "utils/grouping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivane {
namespace {

// Seconds after 10:00:00 UTC of a fixed day.
DateTime at(double seconds) {
    // Fractions have to survive here: the 660.5 case would fall on the limit without its half
    // second.
    return parse_timestamp("2024-05-06T10:00:00Z")->plus_seconds(seconds);
}

// The duration is derived from the two ends, so a row never contradicts itself.
TimelineSession session(const std::string& app, double start, double end, const std::string& title = "t") {
    return TimelineSession{app, title, at(start), at(end), duration_seconds(at(start), at(end))};
}

TEST(MergeConsecutiveSessions, GapLimitIsInclusive) {
    struct Case {
        double second_start;
        std::size_t groups;
    };
    // The first session ends at 600, which makes the gaps 30, 60, 60.5 and 61 s; exactly 60 s
    // still joins.
    const Case cases[] = {{630.0, 1}, {660.0, 1}, {660.5, 2}, {661.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second_start);
        const auto merged =
            merge_consecutive_sessions({session("Firefox", 0, 600), session("Firefox", c.second_start, 1200)});
        EXPECT_EQ(merged.size(), c.groups);
    }
}

TEST(MergeConsecutiveSessions, GroupSumsDurationsAndDropsTitle) {
    // 10:00:00-10:10:00 and 10:10:30-10:20:30: the 30 s gap is not counted.
    const auto merged =
        merge_consecutive_sessions({session("Firefox", 630, 1230, "b"), session("Firefox", 0, 600, "a")});
    ASSERT_EQ(merged.size(), 1u);
    // The later row was passed in first, so this also shows that rows are put in order of start.
    EXPECT_EQ(merged[0].app_name, "Firefox");
    EXPECT_EQ(merged[0].window_title, "");
    EXPECT_EQ(merged[0].start_time, at(0));
    EXPECT_EQ(merged[0].end_time, at(1230));
    // 600 + 600, while the span from start to end is 1230 s.
    EXPECT_EQ(merged[0].duration_seconds, 1200);
}

TEST(MergeConsecutiveSessions, OtherApplicationSplitsRunsAndLonersKeepTitles) {
    // The two A rows are 1 s apart, yet B between them keeps them in separate groups.
    const std::vector<TimelineSession> input = {session("A", 0, 100, "one"), session("B", 100, 101, "two"),
                                                session("A", 101, 200, "three")};
    const auto merged = merge_consecutive_sessions(input);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].window_title, "one");
    EXPECT_EQ(merged[1].app_name, "B");
    EXPECT_EQ(merged[2].window_title, "three");
    EXPECT_EQ(input.size(), 3u); // the input is left as it was

    const auto newest_first = merge_consecutive_sessions(input, true);
    ASSERT_EQ(newest_first.size(), 3u);
    EXPECT_EQ(newest_first[0].window_title, "three");
    EXPECT_EQ(newest_first[2].window_title, "one");
}

TEST(MergeConsecutiveSessions, GapIsMeasuredFromTheLatestEndOfTheGroup) {
    // The second row lies inside the first; the third starts 30 s after the first ends
    // but 530 s after the second does.
    const auto merged =
        merge_consecutive_sessions({session("A", 0, 1000), session("A", 100, 470), session("A", 1030, 1100)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].end_time, at(1100));
    // Overlapping time is counted for both rows, so the sum of 1440 s exceeds the span of 1100 s.
    EXPECT_EQ(merged[0].duration_seconds, 1000 + 370 + 70);
}

TEST(MergeConsecutiveSessions, EqualStartsKeepTheirOrderAndEmptyGivesEmpty) {
    EXPECT_TRUE(merge_consecutive_sessions({}).empty());
    const auto merged = merge_consecutive_sessions({session("B", 0, 10, "b"), session("A", 0, 10, "a")});
    ASSERT_EQ(merged.size(), 2u);
    // B stays first as it was passed first; names don't break the tie.
    EXPECT_EQ(merged[0].app_name, "B");
    EXPECT_EQ(merged[1].app_name, "A");
}

} // namespace
} // namespace lumivane

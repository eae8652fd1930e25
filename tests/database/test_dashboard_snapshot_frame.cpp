#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <filesystem>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/query_cache.h"
#include "support/temp_dir.h"

namespace lumivane {
namespace {

using dashboard_detail::merge_float_intervals;
using dashboard_detail::Interval;
using dashboard_detail::round_to;

TEST(IntervalUnion, JoinsTouchingAndNestedAndTruncatesOnce) {
    const struct {
        std::vector<Interval> intervals;
        std::int64_t seconds;
    } cases[] = {
        {{}, 0},
        {{{0, 10}, {10, 20}}, 20},
        {{{0, 10}, {5, 8}}, 10},
        {{{0, 10.6}, {20, 30.6}}, 21},
        {{{20, 30}, {0, 5}, {4, 6}}, 16}, // unsorted input
    };
    for (const auto& c : cases) {
        EXPECT_EQ(merge_float_intervals(c.intervals), c.seconds);
    }
}

TEST(AppCategory, FirstMatchingCategoryByContainedKeyword) {
    const std::pair<const char*, const char*> cases[] = {
        {"Microsoft Edge", "Browsers"}, {"PowerShell", "Development"},
        {"Task Manager", "System"},     {"File Explorer", "System"},
        {"Lumivane", "Development"},    {"Visual Studio", "Other"},
        {"Command Prompt", "Other"},    {"Notepad", "Other"},
        {"OneNote", "Other"},           {"", "Other"},
        {"Spotify", "Music"},           {"Thunderbird Mail", "Communication"},
        {"Files", "Utilities"},         {"MICROSOFT EDGE", "Browsers"},
    };
    for (const auto& [name, category] : cases) {
        EXPECT_EQ(get_app_category(name), category) << name;
    }
}

TEST(Rounding, CorrectlyRoundedFromTheBinaryValue) {
    EXPECT_EQ(round_to(0.125, 2), 0.12); // exact half: to even
    EXPECT_EQ(round_to(2.675, 2), 2.67); // the double lies just below 2.675
    EXPECT_EQ(round_to(1.005, 2), 1.0);  // likewise
    EXPECT_EQ(round_to(200.0 / 3600, 2), 0.06);
    EXPECT_EQ(round_to(0.25, 1), 0.2);
    EXPECT_EQ(round_to(0.35, 1), 0.3); // 0.34999...
    EXPECT_EQ(round_to(12.0, 2), 12.0);
}

TEST(DayLabel, ShortWeekdayLineBreakAndTwoDigitDay) {
    EXPECT_EQ(dashboard_detail::weekday_day_label(Date(2026, 3, 1)), "Sun\n01");
    EXPECT_EQ(dashboard_detail::weekday_day_label(Date(2026, 3, 10)), "Tue\n10");
}

TEST(StoredTimestamps, StorageFormAndOtherForms) {
    using dashboard_detail::read_timestamp_micros;
    EXPECT_EQ(read_timestamp_micros("2026-03-10T10:00:00Z"), parse_timestamp("2026-03-10T10:00:00Z")->utc_micros());
    EXPECT_EQ(read_timestamp_micros("2026-03-10T10:00:00.000250Z"),
              parse_timestamp("2026-03-10T10:00:00Z")->utc_micros() + 250);
    EXPECT_EQ(read_timestamp_micros("2026-03-10T12:00:00+02:00"),
              parse_timestamp("2026-03-10T10:00:00Z")->utc_micros());
    EXPECT_FALSE(read_timestamp_micros("2026-02-30T10:00:00Z"));
    EXPECT_FALSE(read_timestamp_micros("2026-03-10T24:00:00Z"));
    EXPECT_FALSE(read_timestamp_micros("garbage"));
}

TEST(QueryCacheTest, HitsOnlyWhileFreshAndTheFileUnchanged) {
    test::TempDir dir;
    const auto file = dir / "lumivane.db";
    QueryCache cache;
    EXPECT_EQ(cache.get("k", 3.0, file, 100.0), nullptr);
    cache.set("k", std::any(42), file, 100.0); // no file: nothing stored
    EXPECT_EQ(cache.size(), 0u);

    test::write_file(file, "x");
    cache.set("k", std::any(42), file, 100.0);
    ASSERT_NE(cache.get("k", 3.0, file, 103.0), nullptr); // exactly the lifetime old still counts
    EXPECT_EQ(std::any_cast<int>(*cache.get("k", 3.0, file, 103.0)), 42);
    EXPECT_EQ(cache.get("k", 3.0, file, 103.5), nullptr);
    EXPECT_EQ(cache.get("other", 3.0, file, 100.0), nullptr);

    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
    EXPECT_EQ(cache.get("k", 3.0, file, 101.0), nullptr); // a write in between
    cache.set("k", std::any(7), file, 101.0);
    EXPECT_EQ(std::any_cast<int>(*cache.get("k", 3.0, file, 101.0)), 7);

    // A write that reaches only the write-ahead log, whatever its time stamp says.
    const auto wal = dir / "lumivane.db-wal";
    test::write_file(wal, "frame");
    EXPECT_EQ(cache.get("k", 3.0, file, 101.0), nullptr);
    cache.set("k", std::any(8), file, 101.0);
    ASSERT_NE(cache.get("k", 3.0, file, 101.0), nullptr);
    const auto wal_time = std::filesystem::last_write_time(wal);
    test::write_file(wal, "frame, frame");
    std::filesystem::last_write_time(wal, wal_time);
    EXPECT_EQ(cache.get("k", 3.0, file, 101.0), nullptr);

    std::filesystem::remove(file);
    EXPECT_EQ(cache.get("k", 3.0, file, 101.0), nullptr);
}

TEST(EmptySnapshot, TodayAndTwentyFourZeroHours) {
    const DashboardSnapshot s = DashboardSnapshot::empty(ReadStatus::could_not_read("x"),
                                                         [] { return *parse_timestamp("2026-03-10T23:30:00Z"); });
    EXPECT_EQ(s.status_message, "Could not read database: x");
    EXPECT_EQ(s.read_state, ReadState::CouldNotRead);
    EXPECT_EQ(s.hourly_values.size(), 24u);
    EXPECT_EQ(s.hourly_labels[9], "09");
    EXPECT_EQ(to_storage_timestamp(s.last_refreshed), "2026-03-10T23:30:00Z");
}

} // namespace
} // namespace lumivane

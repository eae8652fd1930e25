/*
 * Checks timestamp parsing, storage text, durations and calendar-day arithmetic against fixed
 * values. Expected instants are built from civil fields by a small helper, so the parser is
 * measured against numbers it did not produce itself. The round-trip tests feed the output of one
 * function back into its counterpart.
 */
#include "utils/time.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

DateTime utc(int y, int mo, int d, int h, int mi, int s, int us = 0) {
    // The result is dereferenced unchecked, so callers must pass fields that form a real date and
    // time. The trailing 0 is the UTC offset in seconds.
    return *DateTime::from_civil({y, mo, d, h, mi, s, us}, 0);
}

struct ParseCase {
    const char* text;
    bool ok;
    std::int64_t utc_micros; // when ok
    int offset_seconds;      // when ok
};

TEST(TimeTest, ParsesTheAcceptedFormsByInstantAndKeepsOffsets) {
    const std::int64_t ten = utc(2024, 3, 5, 10, 0, 0).utc_micros();
    const std::int64_t midnight = utc(2024, 3, 5, 0, 0, 0).utc_micros();
    // 12:00 at +02:00 is 10:00 UTC with offset 7200, and 05:30 at -04:30 is the same instant with
    // offset -16200. A missing offset reads as UTC and a missing time as midnight. A seventh
    // fraction digit is cut, not rounded: .1234567 gives 123456 microseconds.
    const ParseCase cases[] = {
        {"2024-03-05T10:00:00Z", true, ten, 0},
        {"2024-03-05T12:00:00+02:00", true, ten, 7200},
        {"2024-03-05T10:00:00", true, ten, 0},
        {"  2024-03-05T10:00:00Z \t", true, ten, 0},
        {"2024-03-05", true, midnight, 0},
        {"20240305T100000Z", true, ten, 0},
        {"2024-03-05 10:00:00Z", true, ten, 0},
        {"2024-03-05x10:00", true, ten, 0},
        {"2024-03-05T10", true, ten, 0},
        {"2024-03-05T05:30:00-04:30", true, ten, -16200},
        {"2024-03-05T10:00:00.250000Z", true, ten + 250000, 0},
        {"2024-03-05T10:00:00.5+00:00", true, ten + 500000, 0},
        {"2024-03-05T10:00:00.1234567Z", true, ten + 123456, 0},
        {"2024-W10-2T10:00:00Z", true, ten, 0},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"yesterday", false, 0, 0},
        {"2024-02-30", false, 0, 0},
        {"2024-03-05T25:00:00", false, 0, 0},
        {"2024-03-05T10:00:00+25:00", false, 0, 0},
        {"2024-03-05T", false, 0, 0},
        {"2024-03-05T10:00:00.", false, 0, 0},
        {"0000-01-01", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_timestamp(c.text);
        // Must be an assertion: it ends the test before an empty result could be dereferenced
        // below.
        ASSERT_EQ(parsed.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed->utc_micros(), c.utc_micros);
            EXPECT_EQ(parsed->offset_seconds(), c.offset_seconds);
        }
    }
}

TEST(TimeTest, OffsetIsKeptForCivilReading) {
    const auto t = parse_timestamp("2024-03-05T12:00:00+02:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->civil().hour, 12);
    // Converting to UTC changes the civil reading but not the instant.
    EXPECT_EQ(t->to_utc().civil().hour, 10);
}

TEST(TimeTest, StorageTimestampWritesFractionOnlyWhenNotZero) {
    EXPECT_EQ(to_storage_timestamp(utc(2024, 3, 5, 8, 30, 0)), "2024-03-05T08:30:00Z");
    EXPECT_EQ(to_storage_timestamp(utc(2024, 3, 5, 8, 30, 0, 1)), "2024-03-05T08:30:00.000001Z");
    EXPECT_EQ(to_storage_timestamp(utc(2024, 3, 5, 8, 30, 0, 250000)), "2024-03-05T08:30:00.250000Z");
    // 01:00 at +02:00 is 23:00 UTC of the day before, so the date moves as well as the hour.
    EXPECT_EQ(to_storage_timestamp(*parse_timestamp("2024-03-05T01:00:00+02:00")), "2024-03-04T23:00:00Z");
    EXPECT_EQ(to_storage_timestamp(utc(1, 1, 1, 0, 0, 0)), "0001-01-01T00:00:00Z");
    EXPECT_EQ(to_storage_timestamp(utc(9999, 12, 31, 23, 59, 59, 999999)), "9999-12-31T23:59:59.999999Z");
}

TEST(TimeTest, StorageTextRoundTrips) {
    for (const char* text : {"2024-03-05T08:30:00Z", "1999-12-31T23:59:59.999999Z", "2024-02-29T00:00:00.000001Z"}) {
        EXPECT_EQ(to_storage_timestamp(*parse_timestamp(text)), text);
    }
}

TEST(TimeTest, DurationSecondsCutsTowardZeroAndNeverNegative) {
    const DateTime start = utc(2024, 3, 5, 10, 0, 0);
    EXPECT_EQ(duration_seconds(start, start.plus_micros(2'900'000)), 2);
    // An end before the start counts as 0, not as a negative duration.
    EXPECT_EQ(duration_seconds(start, start.plus_micros(-500'000)), 0);
    EXPECT_EQ(duration_seconds(start, start), 0);
    EXPECT_EQ(duration_seconds(start, utc(2024, 3, 5, 10, 5, 30, 500000)), 330);
}

TEST(TimeTest, CivilDaysRoundTripAcrossTheWholeRange) {
    // 100 and 1900 are century years without a leap day, while 400, 1600 and 2000 have one.
    for (int y : {1, 4, 100, 400, 1600, 1900, 1970, 2000, 2024, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            const std::int64_t days = days_from_civil(y, m, 1);
            int yy = 0, mm = 0, dd = 0;
            civil_from_days(days, yy, mm, dd);
            EXPECT_EQ(yy, y);
            EXPECT_EQ(mm, m);
            EXPECT_EQ(dd, 1);
        }
    }
    // Round trips alone would still pass if both functions were shifted by the same number of
    // days; this pins day 0.
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
}

} // namespace
} // namespace lumivane

#include "format_output.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

Clock fixed_clock(const char* stamp) {
    const DateTime t = *parse_timestamp(stamp);
    return [t] { return t; };
}

TEST(FormatOutputTest, Lines) {
    struct Case {
        WindowState state;
        const char* expected;
    } cases[] = {
        // Clock time in the stamp's own offset, app "Unknown" when blank, title trimmed.
        {{"  ", " Inbox ", "2024-03-04T09:15:02+02:00"}, "[09:15:02] Unknown - Inbox"},
        {{" code ", "main.cpp", "2024-03-04T23:59:59Z"}, "[23:59:59] code - main.cpp"},
        // No or unreadable stamp: the local time now (TZ=UTC in tests).
        {{"code", "", ""}, "[12:34:56] code - "},
        {{"code", "x", "soon"}, "[12:34:56] code - x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_window_state_line(c.state, fixed_clock("2024-03-04T12:34:56Z")), c.expected);
    }
}

} // namespace
} // namespace lumivane

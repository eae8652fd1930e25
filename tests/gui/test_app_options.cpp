/*
 * Checks how the dashboard's command line becomes options, an error text or a help text, and how
 * the refresh period is then bounded. Parsing keeps the number as typed, even 0 or -5;
 * effective_refresh_seconds() applies the limits in a separate step. A caller therefore has to
 * pass the parsed value through it before setting a timer.
 */
#include "gui/app_options.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Outcome = DashboardParseResult::Outcome;

TEST(AppOptionsTest, ParsesTheCommandLine) {
    // Without arguments the period is 5. Unambiguous prefixes such as --min work, and -5 is taken
    // as a value where --minimized after --database is not. Help wins over an unknown argument.
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        long long refresh;
        bool minimized;
        std::optional<std::string> database;
        const char* error_part;
    } cases[] = {
        {{}, Outcome::Run, 5, false, std::nullopt, ""},
        {{"--refresh-seconds", "0"}, Outcome::Run, 0, false, std::nullopt, ""},
        {{"--refresh-seconds", "-5"}, Outcome::Run, -5, false, std::nullopt, ""},
        {{"--refresh-seconds=12", "--minimized", "--database", "~/x.db"}, Outcome::Run, 12, true, "~/x.db", ""},
        {{"--min", "--data=a.db"}, Outcome::Run, 5, true, "a.db", ""},
        {{"--refresh-seconds", "1.5"}, Outcome::Error, 0, false, std::nullopt,
         "argument --refresh-seconds: invalid int value: '1.5'"},
        {{"--refresh-seconds"}, Outcome::Error, 0, false, std::nullopt,
         "argument --refresh-seconds: expected one argument"},
        {{"--database", "--minimized"}, Outcome::Error, 0, false, std::nullopt,
         "argument --database: expected one argument"},
        {{"--bogus", "x"}, Outcome::Error, 0, false, std::nullopt, "unrecognized arguments: --bogus x"},
        {{"-h"}, Outcome::Help, 0, false, std::nullopt, ""},
        {{"--help", "--bogus"}, Outcome::Help, 0, false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto r = parse_dashboard_arguments(c.args);
        ASSERT_EQ(r.outcome, c.outcome) << (c.args.empty() ? "" : c.args[0]);
        // The option columns count only for Run; in the other rows they are fillers that are not
        // compared.
        if (c.outcome == Outcome::Run) {
            EXPECT_EQ(r.options.refresh_seconds, c.refresh);
            EXPECT_EQ(r.options.minimized, c.minimized);
            EXPECT_EQ(r.options.database, c.database);
        } else if (c.outcome == Outcome::Error) {
            // rfind() with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(r.text.rfind("usage: lumivane-dashboard ", 0), 0u);
            EXPECT_NE(r.text.find(std::string("lumivane-dashboard: error: ") + c.error_part), std::string::npos)
                << r.text;
        } else {
            EXPECT_NE(r.text.find("Lumivane desktop dashboard"), std::string::npos);
            EXPECT_NE(r.text.find("Start Lumivane minimized in the system tray."), std::string::npos);
        }
    }
}

TEST(AppOptionsTest, RefreshPeriodHasAFloorOfTwoAndFitsTheTimer) {
    EXPECT_EQ(effective_refresh_seconds(0), 2);
    EXPECT_EQ(effective_refresh_seconds(-5), 2);
    EXPECT_EQ(effective_refresh_seconds(1), 2);
    EXPECT_EQ(effective_refresh_seconds(7), 7);
    // A timer takes its milliseconds as an int, so the period may be at most 2147483 seconds. The
    // product is formed in long long so that it cannot overflow here.
    EXPECT_LE(static_cast<long long>(effective_refresh_seconds(1'000'000'000'000LL)) * 1000, 2147483647LL);
}

} // namespace
} // namespace lumivane

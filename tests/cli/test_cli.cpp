#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lumivane {
namespace {

const std::string kUsage = "usage: lumivane [-h] [--interval INTERVAL] [--timeout TIMEOUT]\n"
                           "                [--state-file STATE_FILE] [--database DATABASE]\n";

struct ParseCase {
    std::vector<std::string> args;
    double interval = 3.0;
    double timeout = 10.0;
    std::optional<std::string> state_file = std::nullopt;
    std::optional<std::string> database = std::nullopt;
};

TEST(CommandLineTest, ReadsOptionsAsCommonParsersDo) {
    const ParseCase cases[] = {
        {{}},
        {{"--interval", "5"}, 5},
        {{"--interval=0.5", "--timeout", "20"}, 0.5, 20},
        {{"--int", "2", "--time=4"}, 2, 4},
        {{"--interval", "-1"}, -1},
        {{"--interval", " 1_000 "}, 1000},
        {{"--interval", "1e-1"}, 0.1},
        {{"--interval", "+.5"}, 0.5},
        {{"--interval", "3", "--interval", "4"}, 4},
        {{"--state-file", "~/w.json", "--database=/tmp/x.db"}, 3, 10, "~/w.json", "/tmp/x.db"},
        {{"--state", "-", "--data", "a b"}, 3, 10, "-", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = parse_command_line(c.args);
        ASSERT_TRUE(parsed.options) << parsed.err;
        EXPECT_DOUBLE_EQ(parsed.options->interval, c.interval);
        EXPECT_DOUBLE_EQ(parsed.options->timeout, c.timeout);
        const bool interval_given =
            std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) { return a.starts_with("--int"); });
        EXPECT_EQ(parsed.options->interval_given, interval_given);
        const bool timeout_given =
            std::any_of(c.args.begin(), c.args.end(), [](const std::string& a) { return a.starts_with("--time"); });
        EXPECT_EQ(parsed.options->timeout_given, timeout_given);
        EXPECT_EQ(parsed.options->state_file.value_or("<none>").string(), c.state_file.value_or("<none>"));
        EXPECT_EQ(parsed.options->database.value_or("<none>").string(), c.database.value_or("<none>"));
        EXPECT_EQ(parsed.err, "");
    }
}

TEST(CommandLineTest, NanAndInfinityAreNumbers) {
    for (const char* text : {"nan", "NaN", "inf", "Infinity", " -inf"}) {
        const auto parsed = parse_command_line({"--interval", text});
        ASSERT_TRUE(parsed.options) << text;
        EXPECT_TRUE(std::isnan(parsed.options->interval) || std::isinf(parsed.options->interval)) << text;
    }
}

TEST(CommandLineTest, UnreadableLinesGiveUsageAndExitTwo) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--interval", "abc"}, "argument --interval: invalid float value: 'abc'"},
        {{"--timeout="}, "argument --timeout: invalid float value: ''"},
        {{"--interval", "it's"}, "argument --interval: invalid float value: \"it's\""},
        {{"--interval", "1,5"}, "argument --interval: invalid float value: '1,5'"},
        {{"--interval", "0x10"}, "argument --interval: invalid float value: '0x10'"},
        {{"--interval"}, "argument --interval: expected one argument"},
        {{"--interval", "-x"}, "argument --interval: expected one argument"},
        {{"--state-file", "--database", "x"}, "argument --state-file: expected one argument"},
        {{"foo", "bar"}, "unrecognized arguments: foo bar"},
        {{"--verbose", "-v"}, "unrecognized arguments: --verbose -v"},
        {{"--", "--interval", "3"}, "unrecognized arguments: --interval 3"},
        // The value error comes first, as the parser meets it before it lists leftovers.
        {{"--foo", "--interval", "x"}, "argument --interval: invalid float value: 'x'"},
        {{"--interval", "abc", "-h"}, "argument --interval: invalid float value: 'abc'"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto parsed = parse_command_line(args);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exit_code, 2);
        EXPECT_EQ(parsed.out, "");
        EXPECT_EQ(parsed.err, kUsage + "lumivane: error: " + message + "\n");
    }
}

TEST(CommandLineTest, HelpGoesToStandardOutputWithExitZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"--help"}, {"--he"}, {"-h", "--interval", "abc"}}) {
        const auto parsed = parse_command_line(args);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exit_code, 0);
        EXPECT_EQ(parsed.err, "");
        EXPECT_TRUE(parsed.out.starts_with(kUsage));
        EXPECT_NE(parsed.out.find("Lumivane backend: read the Shell extension JSON state and persist app sessions\n"
                                  "into SQLite.\n"),
                  std::string::npos);
        EXPECT_NE(parsed.out.find("  --interval INTERVAL   Seconds between reads (default: the dashboard's Polling\n"
                                  "                        Interval, else 3).\n"),
                  std::string::npos);
        EXPECT_NE(parsed.out.find("  --timeout TIMEOUT     Timeout in seconds to detect idle/stale sessions\n"
                                  "                        (default: 10, or three intervals when the Polling\n"
                                  "                        Interval makes that longer; a given timeout is used\n"
                                  "                        as given).\n"),
                  std::string::npos)
            << parsed.out;
        EXPECT_NE(parsed.out.find("  --state-file STATE_FILE\n"
                                  "                        Path to current_window.json (default: XDG data dir /\n"
                                  "                        lumivane / …).\n"),
                  std::string::npos);
    }
}

TEST(CommandLineTest, ValuesThatAreNotPositiveExitTwoWithTheFirstMessage) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--interval", "0"}, "interval must be positive\n"},
        {{"--interval", "-1"}, "interval must be positive\n"},
        {{"--interval", "nan"}, "interval must be positive\n"},
        {{"--interval", "inf"}, "interval must be positive\n"},
        {{"--interval", "-1", "--timeout", "0"}, "interval must be positive\n"},
        {{"--timeout", "0"}, "timeout must be positive\n"},
        {{"--timeout", "nan"}, "timeout must be positive\n"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ::testing::internal::CaptureStderr();
        const int code = cli_main(args);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
        EXPECT_EQ(code, 2);
    }
}

} // namespace
} // namespace lumivane

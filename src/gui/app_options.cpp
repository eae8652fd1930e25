#include "gui/app_options.h"

#include "utils/command_line.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace lumivane {
namespace {

constexpr std::string_view kUsage =
    "usage: lumivane-dashboard [-h] [--database DATABASE] [--refresh-seconds REFRESH_SECONDS] [--minimized]\n";

constexpr std::string_view kHelp =
    "\n"
    "Lumivane desktop dashboard\n"
    "\n"
    "options:\n"
    "  -h, --help            show this help message and exit\n"
    "  --database DATABASE   Path to lumivane.db (default: XDG data dir / lumivane / \xE2\x80\xA6).\n"
    "  --refresh-seconds REFRESH_SECONDS\n"
    "                        Dashboard refresh interval in seconds (default: 5).\n"
    "  --minimized           Start Lumivane minimized in the system tray.\n";

// A whole number as int() reads it: optional blanks and sign, digits (with single
// underscores between them). Values too large to keep saturate.
std::optional<long long> parse_whole_number(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '_' || text.back() == '_') {
        return std::nullopt;
    }
    long long value = 0;
    char previous = '\0';
    for (char c : text) {
        if (c == '_') {
            if (previous == '_') {
                return std::nullopt;
            }
        } else if (c >= '0' && c <= '9') {
            value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
        previous = c;
    }
    return negative ? -value : value;
}

const CommandLineSpec& command_line_spec() {
    static const CommandLineSpec spec{
        "lumivane-dashboard",
        kUsage,
        kHelp,
        {{"--database", true}, {"--refresh-seconds", true}, {"--minimized", false}},
        [](const std::string& option, const std::string& value) -> std::optional<std::string> {
            if (option == "--refresh-seconds" && !parse_whole_number(value)) {
                return "argument --refresh-seconds: invalid int value: " + quote_argument(value);
            }
            return std::nullopt;
        },
    };
    return spec;
}

} // namespace

DashboardParseResult parse_dashboard_arguments(const std::vector<std::string>& args) {
    const CommandLineResult read = read_command_line(command_line_spec(), args);
    DashboardParseResult result;
    result.text = read.text;
    switch (read.outcome) {
    case CommandLineResult::Outcome::Help:
        result.outcome = DashboardParseResult::Outcome::Help;
        return result;
    case CommandLineResult::Outcome::Error:
        result.outcome = DashboardParseResult::Outcome::Error;
        return result;
    case CommandLineResult::Outcome::Run:
        break;
    }
    for (const auto& [name, value] : read.given) {
        if (name == "--database") {
            result.options.database = *value;
        } else if (name == "--refresh-seconds") {
            result.options.refresh_seconds = parse_whole_number(*value).value_or(5);
        } else if (name == "--minimized") {
            result.options.minimized = true;
        }
    }
    return result;
}

int effective_refresh_seconds(long long requested) {
    constexpr long long kMaxSeconds = INT_MAX / 1000; // about 24 days
    return static_cast<int>(std::clamp<long long>(requested, 2, kMaxSeconds));
}

} // namespace lumivane

#include "gui/app_options.h"

#include <algorithm>
#include <array>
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

constexpr std::array<std::string_view, 4> kLongOptions = {"--help", "--database", "--refresh-seconds", "--minimized"};

DashboardParseResult error(const std::string& message) {
    DashboardParseResult r;
    r.outcome = DashboardParseResult::Outcome::Error;
    r.text = std::string(kUsage) + "lumivane-dashboard: error: " + message + "\n";
    return r;
}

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

// Resolves an exact long option or a unique prefix of one.
std::optional<std::string_view> resolve(std::string_view name, std::string& problem) {
    std::vector<std::string_view> matches;
    for (auto option : kLongOptions) {
        if (option == name) {
            return option;
        }
        if (name.size() > 2 && option.substr(0, name.size()) == name) {
            matches.push_back(option);
        }
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    if (matches.size() > 1) {
        problem = "ambiguous option: " + std::string(name) + " could match";
        for (std::size_t i = 0; i < matches.size(); ++i) {
            problem += (i == 0 ? " " : ", ") + std::string(matches[i]);
        }
    }
    return std::nullopt;
}

} // namespace

DashboardParseResult parse_dashboard_arguments(const std::vector<std::string>& args) {
    DashboardParseResult result;
    std::vector<std::string> unrecognized;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h") {
            result.outcome = DashboardParseResult::Outcome::Help;
            result.text = std::string(kUsage) + std::string(kHelp);
            return result;
        }
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            unrecognized.push_back(arg);
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, eq);
        std::string problem;
        const auto option = resolve(name, problem);
        if (!option) {
            if (!problem.empty()) {
                return error(problem);
            }
            unrecognized.push_back(arg);
            continue;
        }
        if (*option == "--help") {
            result.outcome = DashboardParseResult::Outcome::Help;
            result.text = std::string(kUsage) + std::string(kHelp);
            return result;
        }
        if (*option == "--minimized") {
            if (eq != std::string::npos) {
                return error("argument --minimized: ignored explicit argument '" + arg.substr(eq + 1) + "'");
            }
            result.options.minimized = true;
            continue;
        }
        const std::string metavar = *option == "--database" ? "DATABASE" : "REFRESH_SECONDS";
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else {
            // A following argument that looks like an option is not a value; negative
            // numbers are values.
            const bool has_next = i + 1 < args.size();
            const bool next_is_option = has_next && args[i + 1].size() > 1 && args[i + 1][0] == '-' &&
                                        !parse_whole_number(args[i + 1]).has_value();
            if (!has_next || next_is_option) {
                return error("argument " + std::string(*option) + ": expected one argument");
            }
            value = args[++i];
        }
        if (*option == "--database") {
            result.options.database = value;
        } else {
            const auto number = parse_whole_number(value);
            if (!number) {
                return error("argument --refresh-seconds: invalid int value: '" + value + "'");
            }
            result.options.refresh_seconds = *number;
        }
    }
    if (!unrecognized.empty()) {
        std::string joined;
        for (const auto& u : unrecognized) {
            joined += (joined.empty() ? "" : " ") + u;
        }
        return error("unrecognized arguments: " + joined);
    }
    return result;
}

int effective_refresh_seconds(long long requested) {
    constexpr long long kMaxSeconds = INT_MAX / 1000; // about 24 days
    return static_cast<int>(std::clamp<long long>(requested, 2, kMaxSeconds));
}

} // namespace lumivane

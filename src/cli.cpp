#include "cli.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>
#include <string_view>

#include "services/stop_signals.h"
#include "utils/command_line.h"
#include "services/tracking_service.h"
#include "utils/lock.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "window_state.h"

namespace lumivane {
namespace {

constexpr std::string_view kUsage = "usage: lumivane [-h] [--interval INTERVAL] [--timeout TIMEOUT]\n"
                                    "                [--state-file STATE_FILE] [--database DATABASE]\n";

constexpr std::string_view kHelp = "\n"
                                   "Lumivane backend: read the Shell extension JSON state and persist app sessions\n"
                                   "into SQLite.\n"
                                   "\n"
                                   "options:\n"
                                   "  -h, --help            show this help message and exit\n"
                                   "  --interval INTERVAL   Seconds between reads (default: the dashboard's Polling\n"
                                   "                        Interval, else 3).\n"
                                   "  --timeout TIMEOUT     Timeout in seconds to detect idle/stale sessions\n"
                                   "                        (default: 10, or three intervals when the Polling\n"
                                   "                        Interval makes that longer; a given timeout is used\n"
                                   "                        as given).\n"
                                   "  --state-file STATE_FILE\n"
                                   "                        Path to current_window.json (default: XDG data dir /\n"
                                   "                        lumivane / \xE2\x80\xA6).\n"
                                   "  --database DATABASE   Path to lumivane.db (default: XDG data dir / lumivane\n"
                                   "                        / \xE2\x80\xA6).\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with single "_" between them, from `pos`; false when there are none.
bool skip_digit_part(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || !is_digit(text[pos])) {
        return false;
    }
    ++pos;
    while (pos < text.size()) {
        if (is_digit(text[pos])) {
            ++pos;
        } else if (text[pos] == '_' && pos + 1 < text.size() && is_digit(text[pos + 1])) {
            pos += 2;
        } else {
            break;
        }
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

// [+-]? (digits ["." [digits]] | "." digits) [(e|E) [+-]? digits], or inf / infinity / nan.
bool is_float_literal(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    const std::string_view rest = text.substr(pos);
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity") ||
        equals_ignoring_case(rest, "nan")) {
        return true;
    }
    if (skip_digit_part(text, pos)) {
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            skip_digit_part(text, pos);
        }
    } else {
        if (pos >= text.size() || text[pos] != '.') {
            return false;
        }
        ++pos;
        if (!skip_digit_part(text, pos)) {
            return false;
        }
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        if (!skip_digit_part(text, pos)) {
            return false;
        }
    }
    return pos == text.size();
}

// A decimal number in the usual literal forms, "inf", "infinity" and "nan" included (they are
// numbers, just not positive ones); surrounding blanks and "_" between digits allowed.
std::optional<double> parse_float(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
    if (!is_float_literal(text)) {
        return std::nullopt;
    }
    std::string digits;
    for (char c : text) {
        if (c != '_') {
            digits.push_back(c);
        }
    }
    std::string_view view(digits);
    bool negative = false;
    if (view.front() == '+' || view.front() == '-') {
        negative = view.front() == '-';
        view.remove_prefix(1);
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (end != view.data() + view.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

const CommandLineSpec& command_line_spec() {
    static const CommandLineSpec spec{
        "lumivane",
        kUsage,
        kHelp,
        {{"--interval", true}, {"--timeout", true}, {"--state-file", true}, {"--database", true}},
        [](const std::string& option, const std::string& value) -> std::optional<std::string> {
            if ((option == "--interval" || option == "--timeout") && !parse_float(value)) {
                return "argument " + option + ": invalid float value: " + quote_argument(value);
            }
            return std::nullopt;
        },
    };
    return spec;
}

} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    const CommandLineResult read = read_command_line(command_line_spec(), args);
    ParsedCommandLine result;
    switch (read.outcome) {
    case CommandLineResult::Outcome::Help:
        result.out = read.text;
        return result;
    case CommandLineResult::Outcome::Error:
        result.exit_code = 2;
        result.err = read.text;
        return result;
    case CommandLineResult::Outcome::Run:
        break;
    }
    CliOptions options;
    for (const auto& [name, value] : read.given) {
        if (name == "--interval" || name == "--timeout") {
            // Already checked while reading.
            (name == "--interval" ? options.interval : options.timeout) = parse_float(*value).value_or(0.0);
            options.interval_given = options.interval_given || name == "--interval";
            options.timeout_given = options.timeout_given || name == "--timeout";
        } else if (name == "--state-file") {
            options.state_file = path_from_utf8(*value);
        } else if (name == "--database") {
            options.database = path_from_utf8(*value);
        }
    }
    result.options = options;
    return result;
}

int cli_main(const std::vector<std::string>& args) {
    // Before anything else, so a stop at any moment from here on ends the daemon as specified
    // (exit 0 once the loop has closed what it opened) and never by the signal's default action.
    static std::atomic<bool> stop_flag{false};
    install_stop_signal_handlers(stop_flag);

    const ParsedCommandLine parsed = parse_command_line(args);
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.options) {
        return parsed.exit_code;
    }
    const CliOptions& options = *parsed.options;
    // Written as "not greater than zero" so that nan fails too.
    if (!(options.interval > 0) || options.interval == std::numeric_limits<double>::infinity()) {
        std::fputs("interval must be positive\n", stderr);
        return 2;
    }
    if (!(options.timeout > 0) || options.timeout == std::numeric_limits<double>::infinity()) {
        std::fputs("timeout must be positive\n", stderr);
        return 2;
    }
    const auto state_path = options.state_file ? expand_user(*options.state_file) : default_state_path();
    const auto database_path = options.database ? expand_user(*options.database) : default_database_path();

    const auto provider = get_default_provider(state_path);
    try {
        TrackingServiceHooks hooks;
        hooks.interval_from_settings = !options.interval_given;
        hooks.timeout_given = options.timeout_given;
        run_tracking_service(options.interval, state_path, database_path, &stop_flag, options.timeout, provider.get(),
                             hooks);
    } catch (const LumivaneAlreadyRunningError& e) {
        std::fprintf(stderr, "[Lumivane] %s\n", e.what());
        return 3;
    } catch (const std::exception& e) {
        log_error(e.what());
        return 1;
    }
    return 0;
}

} // namespace lumivane

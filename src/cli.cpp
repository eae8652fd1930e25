#include "cli.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <exception>
#include <limits>
#include <string_view>

#include "services/stop_signals.h"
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
                                   "  --interval INTERVAL   Seconds between reads (default: 3).\n"
                                   "  --timeout TIMEOUT     Timeout in seconds to detect idle/stale sessions\n"
                                   "                        (default: 10).\n"
                                   "  --state-file STATE_FILE\n"
                                   "                        Path to current_window.json (default: XDG data dir /\n"
                                   "                        lumivane / \xE2\x80\xA6).\n"
                                   "  --database DATABASE   Path to lumivane.db (default: XDG data dir / lumivane\n"
                                   "                        / \xE2\x80\xA6).\n";

enum class OptionId { Help, Interval, Timeout, StateFile, Database };

struct OptionSpec {
    std::string_view name;
    OptionId id;
    bool takes_value;
};

constexpr OptionSpec kOptions[] = {
    {"--help", OptionId::Help, false},        {"--interval", OptionId::Interval, true},
    {"--timeout", OptionId::Timeout, true},   {"--state-file", OptionId::StateFile, true},
    {"--database", OptionId::Database, true},
};

ParsedCommandLine usage_error(const std::string& message) {
    ParsedCommandLine result;
    result.exit_code = 2;
    result.err = std::string(kUsage) + "lumivane: error: " + message + "\n";
    return result;
}

// The value as a script would quote it in an error message.
std::string quote_value(const std::string& value) {
    const bool single = value.find('\'') != std::string::npos && value.find('"') == std::string::npos;
    const char quote = single ? '"' : '\'';
    std::string out(1, quote);
    for (char c : value) {
        if (c == '\\' || c == quote) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back(quote);
    return out;
}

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

// "-" followed by digits, or by optional digits, "." and digits.
bool is_negative_number(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    std::size_t pos = 1;
    while (pos < arg.size() && is_digit(arg[pos])) {
        ++pos;
    }
    if (pos == arg.size()) {
        return true;
    }
    if (arg[pos] != '.' || pos + 1 >= arg.size()) {
        return false;
    }
    ++pos;
    while (pos < arg.size() && is_digit(arg[pos])) {
        ++pos;
    }
    return pos == arg.size();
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

// What a common parser takes for an option rather than a value: "-x...", unless it reads as
// a negative number, is "-" alone, or holds a blank.
bool looks_like_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    if (is_negative_number(arg)) {
        return false;
    }
    return arg.find(' ') == std::string::npos;
}

} // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    CliOptions options;
    std::vector<std::string> unrecognized;
    bool only_positionals = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (only_positionals || !looks_like_option(arg)) {
            unrecognized.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_positionals = true;
            continue;
        }
        if (arg == "-h") {
            ParsedCommandLine help;
            help.out = std::string(kUsage) + std::string(kHelp);
            return help;
        }
        if (!arg.starts_with("--")) {
            unrecognized.push_back(arg);
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        std::vector<const OptionSpec*> matches;
        for (const OptionSpec& spec : kOptions) {
            if (spec.name == name) {
                matches = {&spec};
                break;
            }
            if (spec.name.starts_with(name)) {
                matches.push_back(&spec);
            }
        }
        if (matches.size() > 1) {
            std::string names;
            for (const OptionSpec* m : matches) {
                names += (names.empty() ? "" : ", ") + std::string(m->name);
            }
            return usage_error("ambiguous option: " + name + " could match " + names);
        }
        if (matches.empty()) {
            unrecognized.push_back(arg);
            continue;
        }
        const OptionSpec& spec = *matches.front();
        const std::string shown(spec.name);
        if (!spec.takes_value) {
            if (equals != std::string::npos) {
                return usage_error("argument -h/--help: ignored explicit argument " +
                                   quote_value(arg.substr(equals + 1)));
            }
            ParsedCommandLine help;
            help.out = std::string(kUsage) + std::string(kHelp);
            return help;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !looks_like_option(args[i + 1]) && args[i + 1] != "--") {
            value = args[++i];
        } else {
            return usage_error("argument " + shown + ": expected one argument");
        }
        switch (spec.id) {
        case OptionId::Interval:
        case OptionId::Timeout: {
            const auto number = parse_float(value);
            if (!number) {
                return usage_error("argument " + shown + ": invalid float value: " + quote_value(value));
            }
            (spec.id == OptionId::Interval ? options.interval : options.timeout) = *number;
            break;
        }
        case OptionId::StateFile:
            options.state_file = std::filesystem::path(value);
            break;
        case OptionId::Database:
            options.database = std::filesystem::path(value);
            break;
        case OptionId::Help:
            break;
        }
    }
    if (!unrecognized.empty()) {
        std::string list;
        for (const auto& u : unrecognized) {
            list += (list.empty() ? "" : " ") + u;
        }
        return usage_error("unrecognized arguments: " + list);
    }
    ParsedCommandLine result;
    result.options = options;
    return result;
}

int cli_main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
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

    static std::atomic<bool> stop_flag{false};
    install_stop_signal_handlers(stop_flag);
    const auto provider = get_default_provider(state_path);
    try {
        run_tracking_service(options.interval, state_path, database_path, &stop_flag, options.timeout, provider.get());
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

/*
 * Turns an argument list into the options given, a help text or an error text; it prints nothing
 * and never exits. Each argument is first sorted by its look into option or plain value. An option
 * is matched by full name or prefix against the spec, given its value and handed to the spec's
 * check at once. The first bad option ends the reading, while unknown arguments are gathered and
 * reported together at the end, so a later "-h" still wins over an earlier stray word.
 */
#include "utils/command_line.h"

namespace lumivane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "-" followed by digits, or by optional digits, "." and digits.
bool is_negative_number(std::string_view arg) {
    // "-5", "-.5" and "-1.5" pass. "-5." fails because a digit must follow the point, and "-1e3"
    // fails at the "e".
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

// What is taken for an option rather than a value: "-x...", unless it reads as a negative
// number, is "-" alone, or holds a blank.
bool looks_like_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-' || is_negative_number(arg)) {
        return false;
    }
    return arg.find(' ') == std::string::npos;
}

CommandLineResult error_result(const CommandLineSpec& spec, const std::string& message) {
    CommandLineResult result;
    result.outcome = CommandLineResult::Outcome::Error;
    result.text = command_line_error(spec, message);
    return result;
}

CommandLineResult help_result(const CommandLineSpec& spec) {
    CommandLineResult result;
    result.outcome = CommandLineResult::Outcome::Help;
    result.text = std::string(spec.usage) + std::string(spec.help);
    return result;
}

} // namespace

std::string quote_argument(const std::string& value) {
    // Double quotes are used only when they avoid escaping: it's becomes "it's". A value with both
    // kinds keeps single quotes and escapes its own, so a'b"c becomes 'a\'b"c'. Backslashes are
    // doubled either way.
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

std::string command_line_error(const CommandLineSpec& spec, const std::string& message) {
    return std::string(spec.usage) + std::string(spec.program) + ": error: " + message + "\n";
}

CommandLineResult read_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args) {
    std::vector<CommandLineOption> options = spec.options;
    // Listed with the others so that "--help" can be abbreviated too; next to an option "--host",
    // "--h" is then ambiguous.
    options.insert(options.begin(), CommandLineOption{"--help", false});

    CommandLineResult result;
    std::vector<std::string> unrecognized;
    bool only_positionals = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Plain values have no place in the result: they land in the unrecognized list, and any
        // entry there makes the outcome an error. After "--" everything goes this way, even what
        // looks like an option.
        if (only_positionals || !looks_like_option(arg)) {
            unrecognized.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_positionals = true;
            continue;
        }
        if (arg == "-h") {
            return help_result(spec);
        }
        if (!arg.starts_with("--")) {
            unrecognized.push_back(arg);
            continue;
        }
        const auto equals = arg.find('=');
        // Without "=" the position is npos and substr takes the whole argument.
        const std::string name = arg.substr(0, equals);
        std::vector<const CommandLineOption*> matches;
        for (const CommandLineOption& option : options) {
            // An exact name beats prefixes and drops those gathered so far, so "--log" stays
            // usable beside "--log-file".
            if (option.name == name) {
                matches = {&option};
                break;
            }
            if (option.name.starts_with(name)) {
                matches.push_back(&option);
            }
        }
        if (matches.size() > 1) {
            std::string names;
            for (const CommandLineOption* m : matches) {
                names += (names.empty() ? "" : ", ") + std::string(m->name);
            }
            return error_result(spec, "ambiguous option: " + name + " could match " + names);
        }
        if (matches.empty()) {
            unrecognized.push_back(arg);
            continue;
        }
        const CommandLineOption& option = *matches.front();
        const std::string full(option.name);
        const bool is_help = option.name == "--help";
        if (!option.takes_value) {
            // A flag takes no value, so "--name=" with nothing after it is refused as well.
            if (equals != std::string::npos) {
                const std::string shown = is_help ? "-h/--help" : full;
                return error_result(spec,
                                    "argument " + shown + ": ignored explicit argument " + quote_argument(arg.substr(equals + 1)));
            }
            if (is_help) {
                return help_result(spec);
            }
            result.given.emplace_back(full, std::nullopt);
            continue;
        }
        std::string value;
        // Text after "=" is taken as it stands, even when empty or starting with a dash. A
        // following argument must not look like an option: "--interval -5" reads -5, "--interval
        // -x" is an error.
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !looks_like_option(args[i + 1]) && args[i + 1] != "--") {
            // Steps past the value, so the loop does not read it again as an argument.
            value = args[++i];
        } else {
            return error_result(spec, "argument " + full + ": expected one argument");
        }
        if (spec.check) {
            // The check gets the full name even when an abbreviation was typed, so it can compare
            // names directly.
            if (auto problem = spec.check(full, value)) {
                return error_result(spec, *problem);
            }
        }
        // A repeated option is recorded again, in order; nothing here chooses between the values.
        result.given.emplace_back(full, std::move(value));
    }
    if (!unrecognized.empty()) {
        std::string list;
        for (const auto& u : unrecognized) {
            list += (list.empty() ? "" : " ") + u;
        }
        return error_result(spec, "unrecognized arguments: " + list);
    }
    return result;
}

} // namespace lumivane

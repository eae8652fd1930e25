#pragma once

// Reading a program's command line the way common argument parsers do: long options may
// be abbreviated while unambiguous, "--name=value" and "--name value" both work, a value
// may be a negative number, and anything unreadable ends with the usage line and an error.
// Each program turns the raw values into its own types.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

struct CommandLineOption {
    std::string_view name; // "--interval"
    bool takes_value;
};

struct CommandLineSpec {
    std::string_view program; // for "{program}: error: ..."
    std::string_view usage;   // the usage line(s), ending in a line break
    std::string_view help;    // printed after the usage for -h/--help
    std::vector<CommandLineOption> options; // "--help" is always there
    // Tests a value as soon as it is read (as a common parser converts it at once): the
    // error message ("argument --x: invalid int value: '1.5'"), or nothing when it is fine.
    std::function<std::optional<std::string>(const std::string& option, const std::string& value)> check;
};

struct CommandLineResult {
    enum class Outcome { Run, Help, Error } outcome = Outcome::Run;
    // The options given, in order, by their full names; flags have no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> given;
    std::string text; // Help: usage and help. Error: usage and the error line.
};

CommandLineResult read_command_line(const CommandLineSpec& spec, const std::vector<std::string>& args);

// The usage line(s) and "{program}: error: {message}".
std::string command_line_error(const CommandLineSpec& spec, const std::string& message);

// The process's arguments after the program name, as UTF-8 text. On Windows they are read
// from the wide command line: `argv` there holds only what the ANSI code page can spell, and a
// path with other characters would arrive as "????".
std::vector<std::string> program_arguments(int argc, char** argv);

// A value quoted as an error message shows it: 'value', or "value" when it holds a ' only.
std::string quote_argument(const std::string& value);

} // namespace lumivane

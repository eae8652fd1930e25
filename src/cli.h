#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The daemon's options as given on its command line.
struct CliOptions {
    double interval = 3.0;
    // Without --interval the daemon follows the setting "tracking_interval_seconds".
    bool interval_given = false;
    double timeout = 10.0;
    // A given time-out is used as given; the default one grows with an interval from the settings.
    bool timeout_given = false;
    std::optional<std::filesystem::path> state_file;
    std::optional<std::filesystem::path> database;
};

// The outcome of reading the command line: options to run with, or an exit code with the
// text to print (the help on standard output, or a usage message on standard error).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exit_code = 0;
    std::string out;
    std::string err;
};

// `args` are the arguments after the program name. Behaves as common argument parsers
// do: long options may be abbreviated while unambiguous, "--name=value" and "--name value"
// both work, and anything it cannot read ends with a usage message and exit code 2.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// The program `lumivane` with the arguments after its name (UTF-8); returns the process exit code.
int cli_main(const std::vector<std::string>& args);

} // namespace lumivane

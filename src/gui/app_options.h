#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

struct DashboardOptions {
    std::optional<std::string> database; // as given, "~" not yet expanded
    long long refresh_seconds = 5;       // as given, before the 2-second floor
    bool minimized = false;
};

struct DashboardParseResult {
    enum class Outcome { Run, Help, Error } outcome = Outcome::Run;
    DashboardOptions options;
    std::string text; // help text (Help) or usage plus error line (Error)
};

// Parses the dashboard's arguments (without the program path) the way common argument
// parsers do: "--opt value" and "--opt=value", unique prefixes of long options, -h/--help.
DashboardParseResult parse_dashboard_arguments(const std::vector<std::string>& args);

// The refresh period handed to the main window: at least 2 seconds, and small enough
// for the toolkit's timer (whose interval is an int of milliseconds).
int effective_refresh_seconds(long long requested);

} // namespace lumivane

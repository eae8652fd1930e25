#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lumivane {

struct CommandResult {
    bool started = false;   // the program could be run at all
    bool timed_out = false; // killed after the time-out; counts as a failure
    int exit_code = -1;     // valid when started and not timed out
    std::string output;     // standard output, when asked for
    std::string error;      // why it could not be run

    bool succeeded() const { return started && !timed_out && exit_code == 0; }
};

// Runs external programs from an argument vector, never through a shell, and waits
// for them up to a time-out. The dashboard's own QT_SCALE_FACTOR is never passed on.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult run(const std::vector<std::string>& argv, bool capture_output,
                              std::chrono::milliseconds timeout) = 0;
};

inline constexpr std::chrono::milliseconds kDefaultCommandTimeout{5000};

// The process-wide runner (QProcess based).
CommandRunner& command_runner();

} // namespace lumivane

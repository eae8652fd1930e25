#pragma once

// A program run by a test: started with its own arguments and environment changes, its
// standard output and error sent to files, waited for with a limit, killed at the end.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivane::test {

struct ChildOptions {
    // Started with SIGINT, SIGTERM and SIGHUP blocked (POSIX only).
    bool block_stop_signals = false;
};

class ChildProcess {
public:
    // `env` adds to or replaces variables of the test's own environment. Arguments are UTF-8.
    // A program without a folder is looked up on PATH (POSIX only).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env, const std::filesystem::path& out,
                 const std::filesystem::path& err, ChildOptions options = {});
    // Kills it when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const;
    // Its process id (-1 when it did not start).
    std::int64_t pid() const;
    bool running();
    // The exit code (on POSIX 128 + n after signal n), or none while it still runs after `limit` seconds.
    std::optional<int> wait(double limit = 5.0);
    // Ends it at once, with no chance to clean up (SIGKILL; TerminateProcess on Windows).
    void kill();
    // Sends a signal (POSIX only).
    void signal(int number);

private:
    std::optional<int> poll();

    std::intptr_t m_handle = -1; // the process id, or on Windows the process handle
    std::optional<int> m_exit_code;
};

// A program built beside the tests (the executable suffix added where the platform has one).
std::filesystem::path built_program(const std::string& name);

// What a child wrote to a file, with Windows line ends ("\r\n", from text-mode output) as "\n".
std::string read_output(const std::filesystem::path& path);

// Polls until `done` holds; false after `limit` seconds.
bool eventually(const std::function<bool()>& done, double limit = 5.0);

} // namespace lumivane::test

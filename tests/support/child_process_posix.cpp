/*
 * Runs a child through posix_spawnp and follows it by process id. The constructor builds the
 * environment, arguments and file redirections, and leaves m_handle at -1 when the spawn fails.
 * From then on poll() is the one place that reaps the child and fills m_exit_code; running(),
 * wait(), signal() and the destructor all rest on that result.
 */
#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace lumivane::test {

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env,
                           const std::filesystem::path& out, const std::filesystem::path& err, ChildOptions options) {
    std::vector<std::string> environment;
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : env) {
            // The character after the name must be '=', so an `env` entry "LC" does not replace
            // "LC_ALL=C".
            replaced = replaced || (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=');
        }
        if (!replaced) {
            environment.emplace_back(entry);
        }
    }
    std::vector<std::string> arguments = {program.string()};
    arguments.insert(arguments.end(), args.begin(), args.end());
    // The pointers are taken only once both string vectors are complete, since growing a vector
    // moves its strings and would leave them dangling. Both lists must end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.block_stop_signals) {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&blocked, number);
        }
        posix_spawnattr_setsigmask(&attributes, &blocked);
        // Without this flag the mask set above is ignored and the child inherits the caller's.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) == 0) {
        m_handle = pid;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    // The wait after the kill reaps the child, which would otherwise stay a zombie.
    if (running()) {
        kill();
        wait();
    }
}

bool ChildProcess::started() const {
    return m_handle > 0;
}

std::int64_t ChildProcess::pid() const {
    return started() ? m_handle : -1;
}

bool ChildProcess::running() {
    return started() && !poll();
}

// A child can be reaped only once, so its status is kept and later calls return it without another
// waitpid. A child ended by SIGKILL (9) gives 128 + 9 = 137.
std::optional<int> ChildProcess::poll() {
    if (m_exit_code || !started()) {
        return m_exit_code;
    }
    int status = 0;
    if (::waitpid(static_cast<pid_t>(m_handle), &status, WNOHANG) == static_cast<pid_t>(m_handle)) {
        m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return m_exit_code;
}

std::optional<int> ChildProcess::wait(double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!poll() && started() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return poll();
}

void ChildProcess::kill() {
    signal(SIGKILL);
}

void ChildProcess::signal(int number) {
    // Once reaped, the process id may belong to another process, so nothing is sent after an exit
    // code is known.
    if (started() && !m_exit_code) {
        ::kill(static_cast<pid_t>(m_handle), number);
    }
}

std::filesystem::path built_program(const std::string& name) {
    return std::filesystem::path(LUMIVANE_BINARY_DIR) / name;
}

} // namespace lumivane::test

#pragma once

// Runs the built `lumivane` in a temporary data folder with a window-state file written by
// the test.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "database/sqlite_db.h"
#include "support/temp_dir.h"
#include "utils/time.h"

extern char** environ;

namespace lumivane::test {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

inline const fs::path kDaemon = fs::path(LUMIVANE_BINARY_DIR) / "lumivane";

// Polls until `done` holds; false after `limit`.
inline bool eventually(const std::function<bool()>& done, double limit = 5.0) {
    const auto end = steady_clock::now() + std::chrono::duration<double>(limit);
    while (steady_clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// How the daemon is started, beyond its arguments.
struct Spawn {
    std::string name = "daemon";     // its output files are <name>.out and <name>.err
    std::vector<std::string> prefix; // a program that runs the daemon, with its arguments
    bool block_stop_signals = false; // started with SIGINT, SIGTERM and SIGHUP blocked
};

class Daemon {
public:
    Daemon(const test::TempDir& dir, std::vector<std::string> args, const std::string& name = "daemon")
        : Daemon(dir, std::move(args), Spawn{name, {}, false}) {}
    Daemon(const test::TempDir& dir, std::vector<std::string> args, const Spawn& how)
        : m_out(dir / (how.name + ".out")), m_err(dir / (how.name + ".err")) {
        std::vector<std::string> env = {"XDG_DATA_HOME=" + dir.path().string()};
        for (char** e = environ; *e != nullptr; ++e) {
            if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) {
                env.emplace_back(*e);
            }
        }
        args.insert(args.begin(), kDaemon.string());
        args.insert(args.begin(), how.prefix.begin(), how.prefix.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (how.block_stop_signals) {
            sigset_t blocked;
            sigemptyset(&blocked);
            for (int number : {SIGINT, SIGTERM, SIGHUP}) {
                sigaddset(&blocked, number);
            }
            posix_spawnattr_setsigmask(&attributes, &blocked);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
            m_pid = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Daemon() {
        if (running()) {
            ::kill(m_pid, SIGKILL);
            wait(5);
        }
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_exit_code; }
    void signal(int number) const { ::kill(m_pid, number); }
    // The exit code (128 + n for a signal), or none while it still runs after `limit`.
    std::optional<int> wait(double limit = 5.0) {
        eventually(
            [&] {
                int status = 0;
                if (m_exit_code || ::waitpid(m_pid, &status, WNOHANG) != m_pid) {
                    return m_exit_code.has_value();
                }
                m_exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            limit);
        return m_exit_code;
    }
    std::string out() const { return test::read_file(m_out); }
    std::string err() const { return test::read_file(m_err); }

private:
    fs::path m_out, m_err;
    pid_t m_pid = -1;
    std::optional<int> m_exit_code;
};

// A line's value from /proc/<pid>/status ("SigCgt:" in hexadecimal, the rest decimal); none
// when the process or the line is gone.
inline std::optional<unsigned long long> proc_status(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::stoull(line.substr(key.size() + 1), nullptr, key == "SigCgt" ? 16 : 10);
        }
    }
    return std::nullopt;
}

struct Row {
    std::string app, title, start;
    std::optional<std::string> end;
    std::optional<std::string> heartbeat;
};

// The session rows of a database file, oldest first; none while it cannot be read.
inline std::vector<Row> rows_in(const fs::path& database) {
    std::vector<Row> out;
    if (!fs::exists(database)) {
        return out;
    }
    try {
        sqlite::Connection conn(database, sqlite::Connection::Mode::ReadOnly);
        conn.busy_timeout(1000);
        auto s = conn.prepare("SELECT app_name, window_title, start_time, end_time, last_heartbeat_time FROM "
                              "app_sessions ORDER BY id");
        while (s.step()) {
            out.push_back(
                {s.column_text(0), s.column_text(1), s.column_text(2), s.column_text_opt(3), s.column_text_opt(4)});
        }
    } catch (const sqlite::Error&) {
        // Not created yet.
    }
    return out;
}

class DaemonProcessTest : public ::testing::Test {
protected:
    fs::path data() const { return m_dir / "lumivane"; }
    fs::path db() const { return data() / "lumivane.db"; }

    void write_state(const std::string& app, const std::string& title, std::optional<DateTime> at = now_utc()) {
        std::string json = R"({"app": ")" + app + R"(", "title": ")" + title + "\"";
        if (at) {
            json += R"(, "timestamp": ")" + to_storage_timestamp(*at) + "\"";
        }
        // Replaced in one step, as the extension does, so no read meets half a file.
        test::write_file(data() / "state.tmp", json + "}");
        fs::rename(data() / "state.tmp", data() / "current_window.json");
    }
    void write_settings(const std::string& json) {
        test::write_file(data() / "settings.tmp", json);
        fs::rename(data() / "settings.tmp", data() / "settings.json");
    }

    std::vector<Row> rows() const { return rows_in(db()); }
    bool open_row_of(const std::string& app, const std::string& title) const {
        const auto r = rows();
        return !r.empty() && r.back().app == app && r.back().title == title && !r.back().end;
    }

    // Short interval and time-out keep the tests fast.
    std::vector<std::string> fast(std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"--interval", "0.05", "--timeout", "0.5"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    test::TempDir m_dir;
};

} // namespace lumivane::test

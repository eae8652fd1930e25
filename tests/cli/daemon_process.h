#pragma once

// Runs the built `lumivane` in a temporary data folder with a window-state file written by
// the test (the file matters on Linux only: on Windows the daemon samples Win32).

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

#include "database/sqlite_db.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "utils/paths.h"
#include "utils/time.h"

namespace lumivane::test {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// How the daemon is started, beyond its arguments.
struct Spawn {
    std::string name = "daemon";     // its output files are <name>.out and <name>.err
    std::vector<std::string> prefix; // a program that runs the daemon, with its arguments (POSIX)
    bool block_stop_signals = false; // started with SIGINT, SIGTERM and SIGHUP blocked (POSIX)
};

// The built daemon, run with its data folder in `dir`.
class Daemon : public ChildProcess {
public:
    Daemon(const TempDir& dir, const std::vector<std::string>& args, const std::string& name = "daemon")
        : Daemon(dir, args, Spawn{name, {}, false}) {}
    Daemon(const TempDir& dir, const std::vector<std::string>& args, const Spawn& how)
        : ChildProcess(how.prefix.empty() ? built_program("lumivane") : fs::path(how.prefix.front()),
                       arguments(args, how), {{kDataHomeVariable, path_to_utf8(dir.path())}}, dir / (how.name + ".out"),
                       dir / (how.name + ".err"), {how.block_stop_signals}),
          m_out(dir / (how.name + ".out")), m_err(dir / (how.name + ".err")) {}

    std::string out() const { return read_output(m_out); }
    std::string err() const { return read_output(m_err); }

private:
    static std::vector<std::string> arguments(const std::vector<std::string>& args, const Spawn& how) {
        if (how.prefix.empty()) {
            return args;
        }
        std::vector<std::string> all(how.prefix.begin() + 1, how.prefix.end());
        all.push_back(built_program("lumivane").string());
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    fs::path m_out, m_err;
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

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace lumivane {

// Starts a program in the background without a console window, with its standard
// output and standard error appended to a log file, and does not wait for it.
class DetachedProcessStarter {
public:
    virtual ~DetachedProcessStarter() = default;
    // True when the process was started.
    virtual bool start(const std::filesystem::path& program, const std::filesystem::path& log_file) = 0;
};

// The Win32 starter (Windows builds only).
DetachedProcessStarter& detached_process_starter();

using Sleeper = std::function<void(std::chrono::milliseconds)>;
Sleeper real_sleeper();

// Whether a daemon holds its lock. Takes the lock for an instant when it is free: the
// daemon retries its own lock briefly before it gives up, so a probe never makes a
// starting daemon exit.
bool is_service_active_win(const std::filesystem::path& lock_path);
bool is_service_active_win();

struct DaemonStartPlan {
    std::filesystem::path lock_path;
    std::filesystem::path data_dir;
    std::filesystem::path log_path;
    std::filesystem::path daemon_program;
};

// The default plan: lumivane.exe beside the running dashboard, default data paths.
DaemonStartPlan default_daemon_start_plan();

// Starts the daemon when no daemon runs, then probes up to 10 times, 0.2 s apart.
bool try_start_service_win(const DaemonStartPlan& plan, DetachedProcessStarter& starter, const Sleeper& sleep);
bool try_start_service_win(); // Windows builds only: the default plan and the Win32 starter

} // namespace lumivane

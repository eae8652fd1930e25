#include "windows/daemon.h"

#include <fstream>
#include <thread>

#include "utils/lock.h"
#include "utils/paths.h"

namespace lumivane {
namespace fs = std::filesystem;

Sleeper real_sleeper() {
    return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

bool is_service_active_win(const fs::path& lock_path) {
    try {
        LumivaneInstanceLock probe(lock_path);
        if (!probe.acquire()) {
            return true;
        }
        probe.release();
        return false;
    } catch (...) {
        return false;
    }
}

bool is_service_active_win() {
    return is_service_active_win(default_lock_path());
}

DaemonStartPlan default_daemon_start_plan() {
    DaemonStartPlan plan;
    plan.lock_path = default_lock_path();
    plan.data_dir = lumivane_data_dir();
    plan.log_path = default_log_path();
    plan.daemon_program = executable_path().parent_path() / "lumivane.exe";
    return plan;
}

bool try_start_service_win(const DaemonStartPlan& plan, DetachedProcessStarter& starter, const Sleeper& sleep) {
    try {
        if (is_service_active_win(plan.lock_path)) {
            return true;
        }
        fs::create_directories(plan.data_dir);
        {
            // Created when missing; the daemon's output is appended to it.
            std::ofstream log(plan.log_path, std::ios::app);
            if (!log) {
                return false;
            }
        }
        std::error_code ec;
        if (!fs::exists(plan.daemon_program, ec)) {
            return false;
        }
        if (!starter.start(plan.daemon_program, plan.log_path)) {
            return false;
        }
        for (int attempt = 0; attempt < 10; ++attempt) {
            sleep(std::chrono::milliseconds(200));
            if (is_service_active_win(plan.lock_path)) {
                return true;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace lumivane

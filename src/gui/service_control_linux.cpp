#include "gui/service_control.h"

#include <chrono>
#include <thread>

#include "gui/command_runner.h"
#include "utils/paths.h"
#include "windows/daemon.h"

namespace lumivane {
namespace {

const char* const kUnit = "lumivane.service";

CommandResult systemctl(const char* verb, bool quiet = false) {
    std::vector<std::string> argv = {"systemctl", "--user", verb};
    if (quiet) {
        argv.emplace_back("--quiet");
    }
    argv.emplace_back(kUnit);
    return command_runner().run(argv, false, kDefaultCommandTimeout);
}

} // namespace

bool is_service_active() {
    if (systemctl("is-active", true).succeeded()) {
        return true;
    }
    // A daemon started by hand holds its lock without the service manager knowing it.
    return is_service_active_win(default_lock_path());
}

bool try_start_service() {
    const CommandResult enabled = systemctl("enable");
    const CommandResult started = systemctl("start");
    if (!enabled.started || !started.started) {
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (is_service_active()) {
            return true;
        }
    }
    return false;
}

bool start_service_from_dialog() {
    const CommandResult started = command_runner().run({"systemctl", "--user", "start", kUnit}, true,
                                                       kDefaultCommandTimeout);
    return started.started;
}

std::string service_failure_message() {
    return "Error: Failed to start background tracking service.\n"
           "Please check systemd configuration or view logs below.";
}

std::string load_service_logs() {
    const CommandResult logs = command_runner().run(
        {"journalctl", "--user", "-u", kUnit, "-n", "20", "--no-pager"}, true, kDefaultCommandTimeout);
    if (!logs.started || logs.timed_out) {
        return "Failed to retrieve service logs: " + logs.error;
    }
    if (logs.output.empty()) {
        return "No service logs found.";
    }
    return logs.output;
}

} // namespace lumivane

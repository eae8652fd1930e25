#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include "utils/time.h"

namespace lumivane {

class SettingsManager;
class WindowStateProvider;

// What the loop takes from its surroundings; tests replace them so they never wait.
struct TrackingServiceHooks {
    // Waits between samples and between attempts at the lock. Default: between samples one
    // wait that a stop signal ends at once (wait_for_stop), between attempts a plain sleep.
    std::function<void(double seconds)> sleep;
    Clock clock;                               // default: the system clock
    SettingsManager* settings = nullptr;       // default: the process's settings manager
    // Take the time between samples from the setting "tracking_interval_seconds", read again
    // after every sample, rather than from `interval_sec`, which then stands in only while the
    // setting holds no usable interval: for a daemon started without --interval.
    bool interval_from_settings = false;
    // `timeout_sec` was given on the command line: used as given. Otherwise, while the interval
    // follows the setting, the time-out is at least three intervals.
    bool timeout_given = false;
};

// Takes the daemon lock, opens and sets up the session store, closes rows left open by an
// earlier run, then samples once per interval until `stop_flag` is set (forever without one).
// Throws LumivaneAlreadyRunningError when another daemon holds the lock.
void run_tracking_service(double interval_sec, const std::optional<std::filesystem::path>& state_path,
                          const std::filesystem::path& database_path, const std::atomic<bool>* stop_flag = nullptr,
                          double timeout_sec = 10.0, WindowStateProvider* provider = nullptr,
                          const TrackingServiceHooks& hooks = {});

namespace detail {

void sleep_seconds(double seconds);

} // namespace detail
} // namespace lumivane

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
    std::function<void(double seconds)> sleep; // default: the thread sleeps
    Clock clock;                               // default: the system clock
    SettingsManager* settings = nullptr;       // default: the process's settings manager
};

// Takes the daemon lock, opens and sets up the session store, closes rows left open by an
// earlier run, then samples once per interval until `stop_flag` is set (forever without one).
// Throws LumivaneAlreadyRunningError when another daemon holds the lock.
void run_tracking_service(double interval_sec, const std::optional<std::filesystem::path>& state_path,
                          const std::filesystem::path& database_path, const std::atomic<bool>* stop_flag = nullptr,
                          double timeout_sec = 10.0, WindowStateProvider* provider = nullptr,
                          const TrackingServiceHooks& hooks = {});

namespace detail {

// Sleeps `interval_sec` in slices of at most 0.2 seconds, testing the flag before each, so
// a stop is seen quickly. The last slice is slept whole.
void sleep_in_slices(double interval_sec, const std::atomic<bool>* stop_flag, const std::function<void(double)>& sleep);

void sleep_seconds(double seconds);

} // namespace detail
} // namespace lumivane

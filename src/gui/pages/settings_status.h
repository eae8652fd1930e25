#pragma once

// The live tracking status of the Settings page's Tracking tab, as plain rules: what one poll
// finds (whether the daemon holds its lock, a sample of the focused window and its age) and
// the rows that show it. Tracking counts as live only while the daemon holds its lock and
// the sample is fresh; the extension's state follows from the window-state file alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "models/window_state.h"
#include "utils/time.h"

namespace lumivane::settings {

enum class StatusPlatform { Windows, Other };
#ifdef _WIN32
inline constexpr StatusPlatform kThisPlatform = StatusPlatform::Windows;
#else
inline constexpr StatusPlatform kThisPlatform = StatusPlatform::Other;
#endif

// A sample from the window-state file counts as live while it is at most this old.
inline constexpr std::int64_t kFreshSampleSeconds = 30;
// Older samples are "Long time ago".
inline constexpr std::int64_t kLongAgoSeconds = 86400;

// What one status poll found.
struct TrackingObservation {
    bool daemon_running = false; // the daemon holds its lock
    // The sample; none when none was taken (on Windows while no daemon runs).
    std::optional<WindowStateReadResult> sample;
    // Seconds since the window-state file was written (since the epoch when there is none);
    // 0 on Windows, where the sample is taken at the poll.
    std::int64_t age_seconds = 0;
    bool paused = false;
};

struct StatusCell {
    std::string text;
    const char* color;
};

struct TrackingStatusRows {
    StatusCell tracking;
    StatusCell extension;
    StatusCell application;
    StatusCell window;
    StatusCell last_update;
};

TrackingStatusRows tracking_status_rows(const TrackingObservation& seen, StatusPlatform platform);

// A window title for the status panel: whole up to 60 characters, else its first 57 and "...".
// Characters are code points, so no character is ever cut in two.
std::string shorten_title(std::string_view title);

// Where the status poll looks. On Windows the sample comes from Win32 (a new provider for
// every poll), elsewhere from the companion extension's window-state file.
struct TrackingProbe {
    std::function<bool()> daemon_running;
    std::function<WindowStateReadResult()> sample;
    std::function<std::int64_t()> sample_age_seconds;
};

// The probe on these files: the daemon lock is taken for an instant when it is free, as the
// start-up check does, and no service manager is asked.
TrackingProbe tracking_probe(std::filesystem::path lock_path, std::filesystem::path state_path, Clock clock,
                             StatusPlatform platform = kThisPlatform);
// The probe on the default data paths.
TrackingProbe system_tracking_probe(Clock clock);

// One poll: on Windows no sample is taken while no daemon runs.
TrackingObservation observe_tracking(const TrackingProbe& probe, bool paused, StatusPlatform platform = kThisPlatform);

} // namespace lumivane::settings

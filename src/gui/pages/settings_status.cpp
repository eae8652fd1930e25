#include "gui/pages/settings_status.h"

#include <chrono>
#include <cmath>
#include <system_error>

#include "gui/palette.h"
#include "utils/paths.h"
#include "utils/unicode.h"
#include "window_state.h"
#include "windows/daemon.h"

namespace lumivane::settings {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kTitleChars = 60;
constexpr std::size_t kShortTitleChars = 57;

const StatusCell kDisconnected{"\u25CF Disconnected", palette::RED};
const StatusCell kNothing{"\u2014", palette::TEXT_MUTED};

std::string seconds_ago(std::int64_t seconds) {
    return std::to_string(seconds) + " seconds ago";
}

// The age of a live sample.
StatusCell fresh_age(std::int64_t seconds) {
    if (seconds <= 0) {
        return {"Just now", palette::TEXT_PRIMARY};
    }
    return {seconds == 1 ? std::string("1 second ago") : seconds_ago(seconds), palette::TEXT_PRIMARY};
}

// The age of a sample too old to count.
StatusCell stale_age(std::int64_t seconds) {
    if (seconds > kLongAgoSeconds) {
        return {"Long time ago", palette::TEXT_MUTED};
    }
    return {seconds_ago(seconds), palette::ORANGE};
}

// Whole seconds from `then` to `now`, cut toward zero.
std::int64_t whole_seconds_between(std::int64_t then_micros, std::int64_t now_micros) {
    return (now_micros - then_micros) / DateTime::kMicrosPerSecond;
}

} // namespace

std::string shorten_title(std::string_view title) {
    const std::u32string chars = unicode::decode(title);
    if (chars.size() <= kTitleChars) {
        return unicode::encode(chars);
    }
    return unicode::encode(std::u32string_view(chars).substr(0, kShortTitleChars)) + "...";
}

TrackingStatusRows tracking_status_rows(const TrackingObservation& seen, StatusPlatform platform) {
    const bool windows = platform == StatusPlatform::Windows;
    const WindowState* state = seen.sample && seen.sample->state ? &*seen.sample->state : nullptr;
    const bool fresh = state != nullptr && (windows || seen.age_seconds <= kFreshSampleSeconds);

    TrackingStatusRows rows{kDisconnected, kDisconnected, kNothing, kNothing, {}};
    if (fresh && (!windows || seen.daemon_running)) {
        rows.extension = {"\u25CF Connected", palette::GREEN};
        rows.application = {state->app, palette::TEXT_PRIMARY};
        rows.window = {shorten_title(state->title), palette::TEXT_PRIMARY};
    }
    if (fresh && seen.daemon_running) {
        rows.tracking =
            seen.paused ? StatusCell{"\u25CF Paused", palette::ORANGE} : StatusCell{"\u25CF Active", palette::GREEN};
    }

    if (!seen.daemon_running) {
        rows.last_update = {"Daemon not running", palette::ORANGE};
    } else if (fresh) {
        rows.last_update = fresh_age(windows ? 0 : seen.age_seconds);
    } else if (windows) {
        const std::string error = seen.sample && seen.sample->error ? *seen.sample->error : std::string();
        rows.last_update = {error.empty() ? std::string("No focused window") : error, palette::ORANGE};
    } else {
        rows.last_update = stale_age(seen.age_seconds);
    }
    return rows;
}

TrackingProbe tracking_probe(fs::path lock_path, fs::path state_path, Clock clock, StatusPlatform platform) {
    TrackingProbe probe;
    probe.daemon_running = [lock_path] { return is_service_active_win(lock_path); };
    if (platform == StatusPlatform::Windows) {
        probe.sample = [state_path] { return get_default_provider(state_path)->get_window_state(); };
        probe.sample_age_seconds = [] { return std::int64_t{0}; };
        return probe;
    }
    probe.sample = [state_path] { return read_window_state(state_path); };
    probe.sample_age_seconds = [state_path, clock = std::move(clock)] {
        // A file whose time cannot be read counts as written at the epoch.
        std::int64_t written_micros = 0;
        std::error_code ec;
        const auto written = fs::last_write_time(state_path, ec);
        if (!ec) {
            const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
            written_micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
        }
        return whole_seconds_between(written_micros, clock().utc_micros());
    };
    return probe;
}

TrackingProbe system_tracking_probe(Clock clock) {
    return tracking_probe(default_lock_path(), default_state_path(), std::move(clock));
}

TrackingObservation observe_tracking(const TrackingProbe& probe, bool paused, StatusPlatform platform) {
    TrackingObservation seen;
    seen.paused = paused;
    try {
        seen.daemon_running = probe.daemon_running();
        if (platform != StatusPlatform::Windows || seen.daemon_running) {
            seen.sample = probe.sample();
            seen.age_seconds = probe.sample_age_seconds();
        }
    } catch (const std::exception& e) {
        // Whatever goes wrong is a sample that could not be taken.
        seen.sample = WindowStateReadResult::failure(e.what());
    }
    return seen;
}

} // namespace lumivane::settings

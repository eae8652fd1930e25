#include "services/tracking_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "database/sqlite.h"
#include "services/daily_backup.h"
#include "services/stop_signals.h"
#include "tracker/session_tracker.h"
#include "utils/file_access.h"
#include "utils/lock.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "window_state.h"

namespace lumivane {
namespace detail {

void sleep_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace detail

namespace {

constexpr int kLockRetries = 5;
// A time-out of fewer sample intervals would take every wait between two samples for a gap.
constexpr double kTimeoutIntervals = 3.0;
constexpr double kLockRetryPause = 0.1;

// The dashboard learns whether a daemon runs by taking this lock and releasing it at once,
// which holds it for well under a millisecond; a daemon holds it for its whole life. So a
// lock found held is tried again a few times over half a second before we conclude that
// another daemon runs: a starting daemon never gives up because of a probe.
bool acquire_daemon_lock(LumivaneInstanceLock& lock, const std::function<void(double)>& sleep) {
    if (lock.acquire()) {
        return true;
    }
    for (int attempt = 0; attempt < kLockRetries; ++attempt) {
        sleep(kLockRetryPause);
        if (lock.acquire()) {
            return true;
        }
    }
    return false;
}

std::string mode_text(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777u);
    return text;
}

// Window titles are the user's alone. A data folder that an earlier version (or the user) made
// readable by everyone is narrowed; one the user named elsewhere for the database is left as it is.
void narrow_data_folder() {
    const std::filesystem::path folder = lumivane_data_dir();
    if (const auto was = make_folder_private(folder)) {
        log_info("Data folder " + folder.string() + " was mode " + mode_text(*was) + "; narrowed to " +
                 mode_text(*was & ~077u));
    }
}

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// One sample. Nothing that goes wrong while taking it (not even running out of memory) may
// end the loop: it counts as a sample that could not be read.
WindowStateReadResult take_sample(WindowStateProvider& provider) {
    try {
        return provider.get_window_state();
    } catch (const std::exception& e) {
        return WindowStateReadResult::failure(std::string("Window state could not be read: ") + e.what());
    }
}

void report_recovered(int recovered) {
    if (recovered > 0) {
        log_warning("Detected stale session gap from previous run");
        log_info("Recovered " + std::to_string(recovered) + " stale " + (recovered == 1 ? "session" : "sessions") +
                 " safely");
        log_info("Database updated");
    }
}

// After each sample: the database files must still be the ones the store writes to (a file
// the store cannot mend ends the loop), and the log is copied into the database file now and
// then.
void look_after_database(SQLiteSessionStore& store, SessionTracker& tracker, const DateTime& now) {
    const SQLiteSessionStore::FileCheck check = store.look_after_files(now);
    if (check.outcome == SQLiteSessionStore::FileCheck::Outcome::DatabaseReplaced) {
        tracker.forget_active_session();
        report_recovered(check.recovered);
    }
    try {
        store.checkpoint_if_due(now);
    } catch (const std::exception& e) {
        log_error(std::string("Tracking error: ") + e.what());
    }
}

// A file with an older version's larger pages is rewritten once with a new file's, which halves
// what every commit appends to the log. That holds up the loop for a few seconds on a year of
// data, so it waits for a moment when no session is open. While another program has the file
// open it cannot be done, and is tried again a few minutes later; after any other failure (a
// full disk would fail the same costly work again) not before the next start.
class PageSizeMove {
public:
    static constexpr double kRetrySeconds = 5 * 60;

    void run_if_due(SQLiteSessionStore& store, bool quiet, const DateTime& now) {
        if (m_last_busy && now < *m_last_busy) {
            m_last_busy = now; // the clock went back
        }
        if (m_given_up || !quiet || !store.has_larger_pages() ||
            (m_last_busy && seconds_between(*m_last_busy, now) < kRetrySeconds)) {
            return;
        }
        try {
            const auto result = store.move_to_smaller_pages();
            m_last_busy = result == SQLiteSessionStore::PageMove::Busy ? std::optional(now) : std::nullopt;
            m_given_up = result == SQLiteSessionStore::PageMove::Failed;
        } catch (const std::exception& e) {
            m_given_up = true;
            log_error(std::string("Tracking error: ") + e.what());
        }
    }

private:
    std::optional<DateTime> m_last_busy;
    bool m_given_up = false;
};

// Runs every step even when an earlier one failed, then rethrows the first failure.
class Finally {
public:
    template <typename F> void run(F&& step) {
        try {
            step();
        } catch (...) {
            if (!m_first) {
                m_first = std::current_exception();
            }
        }
    }
    void rethrow() {
        if (m_first) {
            std::rethrow_exception(m_first);
        }
    }

private:
    std::exception_ptr m_first;
};

} // namespace

void run_tracking_service(double interval_sec, const std::optional<std::filesystem::path>& state_path,
                          const std::filesystem::path& database_path, const std::atomic<bool>* stop_flag,
                          double timeout_sec, WindowStateProvider* provider, const TrackingServiceHooks& hooks) {
    if (!(interval_sec > 0)) {
        throw std::invalid_argument("interval_sec must be positive");
    }
    const auto sleep = hooks.sleep ? hooks.sleep : std::function<void(double)>(detail::sleep_seconds);
    // Between samples: one wait, which a stop signal ends at once.
    const auto wait_interval = hooks.sleep ? hooks.sleep : std::function<void(double)>([stop_flag](double seconds) {
        wait_for_stop(stop_flag, seconds);
    });
    const Clock clock = hooks.clock ? hooks.clock : system_clock();

    std::unique_ptr<WindowStateProvider> own_provider;
    if (provider == nullptr) {
        own_provider = get_default_provider(state_path);
        provider = own_provider.get();
    }

    LumivaneInstanceLock lock(default_lock_path());
    if (!acquire_daemon_lock(lock, sleep)) {
        throw LumivaneAlreadyRunningError();
    }
    narrow_data_folder();

    SettingsManager& settings = hooks.settings != nullptr ? *hooks.settings : settings_manager();
    set_debug_logging(is_truthy(settings.get("enable_debug_logging")));

    SQLiteSessionStore store(database_path);
    store.initialize();
    DailyBackup daily_backup(clock());
    report_recovered(store.recover_open_sessions(clock()));

    SessionTracker tracker(store, timeout_sec, settings, clock);
    double sample_interval = interval_sec;
    // The interval the setting asks for (the command line's while it asks for none), with a
    // default time-out that stays well above it.
    const auto follow_setting = [&] {
        if (!hooks.interval_from_settings) {
            return;
        }
        const auto wanted = sample_interval_setting(settings.get("tracking_interval_seconds"));
        const double interval = wanted ? static_cast<double>(*wanted) : interval_sec;
        if (interval != sample_interval) {
            log_info("Sampling every " + seconds_text(interval) + " seconds");
        }
        sample_interval = interval;
        tracker.set_sample_interval(interval);
        tracker.set_timeout_seconds(hooks.timeout_given ? timeout_sec
                                                        : std::max(timeout_sec, kTimeoutIntervals * interval));
    };
    tracker.set_sample_interval(sample_interval);
    follow_setting();
    std::optional<std::string> last_input_error;
    PageSizeMove page_size_move;

    Finally cleanup;
    cleanup.run([&] {
        while (!(stop_flag != nullptr && stop_flag->load())) {
            const WindowStateReadResult result = take_sample(*provider);
            if (debug_logging_enabled()) { // the application only: titles stay out of the log
                log_debug(result.state ? "Sample: " + result.state->app : std::string("No sample"));
            }
            try {
                if (result.state) {
                    tracker.process_window_state(*result.state);
                } else {
                    tracker.process_idle_tick();
                }
            } catch (const std::exception& e) {
                log_error(std::string("Tracking error: ") + e.what());
            }
            if (!result.state) {
                const std::string error = result.error.value_or("No valid window state available");
                if (error != last_input_error) {
                    log_warning(error);
                    last_input_error = error;
                }
            } else if (last_input_error) {
                log_info("Window state input recovered");
                last_input_error.reset();
            }
            look_after_database(store, tracker, clock());
            page_size_move.run_if_due(store, !tracker.active_session(), clock());
            // The tracker has just read the settings again (the pause test).
            set_debug_logging(is_truthy(settings.get("enable_debug_logging")));
            daily_backup.run_if_due(is_truthy(settings.get("auto_backup_daily")), clock(),
                                    [&] { return store.refresh_backup(); });
            follow_setting();
            if (!(stop_flag != nullptr && stop_flag->load())) {
                wait_interval(sample_interval);
            }
        }
    });
    cleanup.run([&] { tracker.close_active_session(); });
    cleanup.run([&] { store.close(); });
    cleanup.run([&] { lock.release(); });
    cleanup.rethrow();
}

} // namespace lumivane

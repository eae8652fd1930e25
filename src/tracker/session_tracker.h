#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "database/session_store.h"
#include "models/session.h"
#include "models/window_state.h"
#include "utils/time.h"

namespace lumivane {

class SettingsManager;

// The daemon's state machine: turns samples into sessions (one application with one
// window title each), at most one open at a time. Errors of the store and the settings
// reach the caller; the in-memory state then stays as it was before the failed write.
class SessionTracker {
public:
    // Asks the process's settings manager for pause and exclusion.
    explicit SessionTracker(SessionStore& store, double timeout_seconds = 10.0);
    SessionTracker(SessionStore& store, double timeout_seconds, SettingsManager& settings,
                   Clock clock = system_clock());

    // The loop's time between samples. Samples further apart than the time-out then extend
    // a session as long as each comes within a time-out after it was due.
    void set_sample_interval(double seconds) { m_sample_interval = seconds; }
    void set_timeout_seconds(double seconds) { m_timeout_seconds = seconds; }

    void process_window_state(const WindowState& state);
    void process_idle_tick();
    void close_active_session();
    // The database was replaced under the tracker and the open session's row is not in it:
    // forget the session without writing; the next fresh sample starts a new one.
    void forget_active_session();

    const std::optional<ActiveSession>& active_session() const { return m_active; }
    double timeout_seconds() const { return m_timeout_seconds; }

private:
    // A session seen while the store refused writes. Once it works again these are written
    // in order, each ending the one before it, so every window seen keeps its time.
    struct UnwrittenSession {
        std::string app_name;
        std::string window_title;
        DateTime start;
        std::optional<DateTime> end;
        bool resumed = false; // began after the one before it had ended
    };
    // Beyond this many the oldest is let go, leaving a gap in its place.
    static constexpr std::size_t kMaxUnwritten = 512;

    // The latest sample counted for the session seen last, written or not: the gap and idle
    // rules measure from it, so a spell of failing writes is not taken for time away.
    DateTime last_seen() const;
    // A sample counted for the session seen last.
    void seen(const DateTime& at);
    DateTime event_time(const WindowState& state, const DateTime& now) const;
    bool older_than_timeout(const DateTime& from, const DateTime& to) const;
    // Whether the time since the last sample seen, less the time spent waiting on writes since
    // then, is longer than the time-out.
    bool away_longer_than_timeout(const DateTime& now) const;
    bool samples_missed(const DateTime& at) const;
    // Runs one write of the store and counts the time it took as spent waiting.
    template <typename Write> auto timed(Write&& write) -> decltype(write());
    void start_session(const std::string& app_name, const std::string& window_title, const DateTime& at);
    void record_heartbeat(const std::string& app_name, const std::string& window_title, const DateTime& at);
    // A session after the one seen last, written at once when the store allows; `resumed`
    // logs it as tracking that resumes rather than a change of window.
    void begin_session(const std::string& app_name, const std::string& window_title, const DateTime& at, bool resumed);
    // Writes the sessions seen but not written yet, oldest first; each is one switch of rows.
    void write_unwritten();
    void log_session_started() const;
    void log_session_ended(std::int64_t duration) const;
    void end_session(const DateTime& at);
    void end_idle_session();

    SessionStore& m_store;
    double m_timeout_seconds;
    SettingsManager* m_settings; // null: the process's manager, asked anew each time
    Clock m_clock;
    double m_sample_interval = 0.0;
    std::optional<ActiveSession> m_active;
    std::optional<DateTime> m_last_seen;
    // Seconds spent in the store's writes since the last sample read: a write that waits for
    // another program's lock on the database is no time away from the window.
    double m_waited = 0.0;
    std::optional<DateTime> m_unwritten_end;  // the open row's end, seen but not written
    std::deque<UnwrittenSession> m_unwritten; // the sessions after it, not written yet
};

} // namespace lumivane

#include "tracker/session_tracker.h"

#include <algorithm>
#include <exception>

#include "utils/logging.h"
#include "utils/settings.h"
#include "utils/unicode.h"

namespace lumivane {

SessionTracker::SessionTracker(SessionStore& store, double timeout_seconds)
    : m_store(store), m_timeout_seconds(timeout_seconds), m_settings(nullptr), m_clock(system_clock()) {}

SessionTracker::SessionTracker(SessionStore& store, double timeout_seconds, SettingsManager& settings, Clock clock)
    : m_store(store), m_timeout_seconds(timeout_seconds), m_settings(&settings), m_clock(std::move(clock)) {}

namespace {
SettingsManager& settings_of(SettingsManager* given) {
    return given != nullptr ? *given : settings_manager();
}

// A write waits for a lock at most the store's busy time-out (5 s), a transaction of two
// statements at most twice that. A write that took longer by the wall clock slept through a
// suspend or saw the clock set forward: that part is time away.
constexpr double kMaxWaitPerWrite = 10.0;
} // namespace

template <typename Write> auto SessionTracker::timed(Write&& write) -> decltype(write()) {
    // Counted also when the write fails: a busy database fails after the whole wait.
    struct Meter {
        SessionTracker& tracker;
        DateTime start;
        ~Meter() {
            const double took = seconds_between(start, tracker.m_clock());
            tracker.m_waited += std::clamp(took, 0.0, kMaxWaitPerWrite);
        }
    } meter{*this, m_clock()};
    return write();
}

bool SessionTracker::older_than_timeout(const DateTime& from, const DateTime& to) const {
    return static_cast<double>(duration_seconds(from, to)) > m_timeout_seconds;
}

bool SessionTracker::away_longer_than_timeout(const DateTime& now) const {
    return older_than_timeout(last_seen().plus_seconds(m_waited), now);
}

bool SessionTracker::samples_missed(const DateTime& at) const {
    // With samples further apart than the time-out, one interval between them is no gap.
    const double late =
        m_sample_interval > m_timeout_seconds ? m_sample_interval + m_timeout_seconds : m_timeout_seconds;
    return static_cast<double>(duration_seconds(last_seen().plus_seconds(m_waited), at)) > late;
}

DateTime SessionTracker::last_seen() const {
    return m_last_seen.value_or(m_active->last_heartbeat_at);
}

void SessionTracker::seen(const DateTime& at) {
    // Also for the same stamp again: that read shows the file was not rewritten during the
    // waits before it, so they were time away rather than time we could not look.
    m_waited = 0.0;
    m_last_seen = at;
}

DateTime SessionTracker::event_time(const WindowState& state, const DateTime& now) const {
    DateTime at = parse_timestamp(state.timestamp).value_or(now);
    // A stamp ahead of our clock would pin every later sample of the session in the future
    // and keep the idle time-out from firing; count it now.
    if (at > now) {
        at = now;
    }
    if (m_active && at < last_seen()) {
        log_warning("Received out-of-order window timestamp; using current clock for safety");
        at = std::max(now, last_seen());
    }
    return at;
}

void SessionTracker::process_window_state(const WindowState& state) {
    const DateTime now = m_clock();
    const DateTime at = event_time(state, now);

    if (older_than_timeout(at, now)) {
        m_waited = 0.0; // nothing was written since that stamp, waits or not
        process_idle_tick();
        return;
    }
    // A fresh sample long after the last heartbeat (a suspend, a clock stepped forward):
    // the session ended where its last sample was, as the idle tick would have ended it.
    if (m_active && samples_missed(at)) {
        try {
            end_idle_session();
        } catch (const std::exception&) {
            // The end is kept and written before anything this sample writes, which then
            // reports the failure should it persist: the sample still counts.
        }
    }
    SettingsManager& settings = settings_of(m_settings);
    if (settings.is_tracking_paused()) {
        if (m_active) {
            log_info("Tracking is paused; ending active session immediately");
            end_session(at);
        }
        return;
    }

    std::string app_name = unicode::trim(state.app);
    if (app_name.empty()) {
        app_name = "Unknown";
    }
    const std::string window_title = unicode::trim(state.title);

    if (settings.is_application_excluded(app_name, window_title)) {
        if (m_active) {
            log_info("Active app switched to excluded app '" + app_name + "'; ending active session immediately");
            end_session(at);
        }
        return;
    }
    if (!m_active) {
        log_info("tracker resumed");
        start_session(app_name, window_title, at);
        return;
    }
    // Compared with the session seen last, whether or not its row could be written yet.
    const bool written = m_unwritten.empty();
    const std::string& latest_app = written ? m_active->app_name : m_unwritten.back().app_name;
    const std::string& latest_title = written ? m_active->window_title : m_unwritten.back().window_title;
    const bool ended = written ? m_unwritten_end.has_value() : m_unwritten.back().end.has_value();
    const bool same_window = latest_app == app_name && latest_title == window_title;
    if (same_window && !ended) {
        record_heartbeat(app_name, window_title, at);
        return;
    }
    if (!same_window) {
        log_info("active app changed");
    }
    // The same window after an end that could not be written yet is a new session.
    begin_session(app_name, window_title, at, same_window);
}

void SessionTracker::record_heartbeat(const std::string& app_name, const std::string& window_title,
                                      const DateTime& at) {
    seen(at); // even should the write fail
    write_unwritten();
    if (at == m_active->last_heartbeat_at) {
        return; // the row says so already (a file that is not rewritten)
    }
    if (timed([&] { return m_store.record_heartbeat(m_active->session_id, to_storage_timestamp(at)); })) {
        m_active->last_heartbeat_at = at;
        return;
    }
    // The row is gone (the dashboard reset the data): go on tracking in a new row.
    log_warning("Active session row no longer exists; starting a new session");
    m_active.reset();
    m_last_seen.reset();
    start_session(app_name, window_title, at);
}

void SessionTracker::begin_session(const std::string& app_name, const std::string& window_title, const DateTime& at,
                                   bool resumed) {
    if (m_unwritten.size() == kMaxUnwritten) {
        // No room for more: the oldest is let go, and the session before it ends where it began.
        const DateTime dropped = m_unwritten.front().start;
        m_unwritten_end = m_unwritten_end ? std::min(*m_unwritten_end, dropped) : dropped;
        m_unwritten.pop_front();
    }
    m_unwritten.push_back({app_name, window_title, at, std::nullopt, resumed});
    seen(at);
    write_unwritten();
}

void SessionTracker::write_unwritten() {
    while (!m_unwritten.empty()) {
        const UnwrittenSession& next = m_unwritten.front();
        const DateTime end = m_unwritten_end ? std::min(*m_unwritten_end, next.start) : next.start;
        const std::int64_t duration = duration_seconds(m_active->start_at, end);
        // Both rows or neither: a failure leaves everything to be tried again.
        const std::int64_t id = timed([&] {
            return m_store.switch_session(m_active->session_id, to_storage_timestamp(end), duration, next.app_name,
                                          next.window_title, to_storage_timestamp(next.start));
        });
        log_session_ended(duration);
        if (next.resumed) {
            log_info("tracker resumed");
        }
        m_active = ActiveSession{id, next.app_name, next.window_title, next.start, next.start};
        m_unwritten_end = next.end;
        m_unwritten.pop_front();
        log_session_started();
    }
}

void SessionTracker::process_idle_tick() {
    const DateTime now = m_clock();
    if (settings_of(m_settings).is_tracking_paused()) {
        if (m_active) {
            log_info("Tracking is paused; ending active session immediately");
            end_session(last_seen());
        }
        return;
    }
    if (m_active && away_longer_than_timeout(now)) {
        end_idle_session();
    }
}

void SessionTracker::close_active_session() {
    if (!m_active) {
        return;
    }
    const DateTime last = last_seen();
    DateTime end = std::max(m_clock(), last);
    if (away_longer_than_timeout(end)) {
        end = last;
    }
    end_session(end);
}

void SessionTracker::forget_active_session() {
    m_active.reset();
    m_last_seen.reset();
    m_waited = 0.0;
    m_unwritten_end.reset();
    m_unwritten.clear();
}

void SessionTracker::end_idle_session() {
    end_session(last_seen());
    log_info("tracker idle");
}

void SessionTracker::start_session(const std::string& app_name, const std::string& window_title, const DateTime& at) {
    m_waited = 0.0; // counted from this sample on
    const std::int64_t id =
        timed([&] { return m_store.start_session(app_name, window_title, to_storage_timestamp(at)); });
    m_active = ActiveSession{id, app_name, window_title, at, at};
    m_last_seen = at;
    log_session_started();
}

void SessionTracker::log_session_started() const {
    log_info("session started");
    log_info("Session started: " + m_active->app_name);
    log_info("Database updated");
}

void SessionTracker::log_session_ended(std::int64_t duration) const {
    log_info("session ended");
    log_info("Session ended: " + m_active->app_name + " (" + std::to_string(duration) + "s)");
    log_info("Database updated");
}

void SessionTracker::end_session(const DateTime& at) {
    if (!m_active) {
        return;
    }
    {
        // The end is the latest session's; an earlier end of it that could not be written
        // keeps its time. The sessions before it are written first.
        std::optional<DateTime>& end = m_unwritten.empty() ? m_unwritten_end : m_unwritten.back().end;
        end = end ? std::min(*end, at) : at;
    }
    write_unwritten();
    const DateTime end = *m_unwritten_end;
    const std::int64_t duration = duration_seconds(m_active->start_at, end);
    // A row deleted meanwhile changes nothing here; the next start writes a new one.
    timed([&] { return m_store.end_session(m_active->session_id, to_storage_timestamp(end), duration); });
    log_session_ended(duration);
    forget_active_session(); // every session before it is written
}

} // namespace lumivane

#include "tracker/session_tracker.h"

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
} // namespace

bool SessionTracker::older_than_timeout(const DateTime& from, const DateTime& to) const {
    return static_cast<double>(duration_seconds(from, to)) > m_timeout_seconds;
}

bool SessionTracker::samples_missed(const DateTime& last_heartbeat, const DateTime& at) const {
    // With samples further apart than the time-out, one interval between them is no gap.
    const double late =
        m_sample_interval > m_timeout_seconds ? m_sample_interval + m_timeout_seconds : m_timeout_seconds;
    return static_cast<double>(duration_seconds(last_heartbeat, at)) > late;
}

DateTime SessionTracker::last_seen() const {
    return m_last_seen.value_or(m_active->last_heartbeat_at);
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
        process_idle_tick();
        return;
    }
    // A fresh sample long after the last heartbeat (a suspend, a clock stepped forward):
    // the session ended where its last sample was, as the idle tick would have ended it.
    if (m_active && samples_missed(last_seen(), at)) {
        end_idle_session();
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
    if (m_active->app_name == app_name && m_active->window_title == window_title) {
        if (!m_unwritten_end) {
            record_heartbeat(app_name, window_title, at);
            return;
        }
        // It ended earlier, when its end could not be written; this is a new session.
        switch_session(app_name, window_title, at, true);
        return;
    }
    log_info("active app changed");
    // A switch to this window that failed earlier happened then, not now.
    const bool retried = m_unwritten_end && m_unwritten_end->next == std::pair(app_name, window_title);
    const DateTime start = retried ? m_unwritten_end->at : at;
    switch_session(app_name, window_title, start, false);
    if (start < at) {
        record_heartbeat(app_name, window_title, at);
    }
}

void SessionTracker::record_heartbeat(const std::string& app_name, const std::string& window_title,
                                      const DateTime& at) {
    m_last_seen = at; // seen, even should the write fail
    if (at == m_active->last_heartbeat_at) {
        return; // the row says so already (a file that is not rewritten)
    }
    if (m_store.record_heartbeat(m_active->session_id, to_storage_timestamp(at))) {
        m_active->last_heartbeat_at = at;
        return;
    }
    // The row is gone (the dashboard reset the data): go on tracking in a new row.
    log_warning("Active session row no longer exists; starting a new session");
    m_active.reset();
    m_last_seen.reset();
    start_session(app_name, window_title, at);
}

void SessionTracker::switch_session(const std::string& app_name, const std::string& window_title,
                                    const DateTime& start, bool resumed) {
    const DateTime end = m_unwritten_end ? std::min(m_unwritten_end->at, start) : start;
    const std::int64_t duration = duration_seconds(m_active->start_at, end);
    std::int64_t id = 0;
    try {
        id = m_store.switch_session(m_active->session_id, to_storage_timestamp(end), duration, app_name, window_title,
                                    to_storage_timestamp(start));
    } catch (...) {
        // Nothing was written: the open session stays, and the switch is tried again.
        if (!m_unwritten_end) {
            m_unwritten_end = UnwrittenEnd{end, std::pair(app_name, window_title)};
        }
        throw;
    }
    log_session_ended(duration);
    if (resumed) {
        log_info("tracker resumed");
    }
    m_active = ActiveSession{id, app_name, window_title, start, start};
    m_last_seen = start;
    m_unwritten_end.reset();
    log_session_started();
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
    if (m_active && older_than_timeout(last_seen(), now)) {
        end_idle_session();
    }
}

void SessionTracker::close_active_session() {
    if (!m_active) {
        return;
    }
    const DateTime last = last_seen();
    DateTime end = std::max(m_clock(), last);
    if (older_than_timeout(last, end)) {
        end = last;
    }
    end_session(end);
}

void SessionTracker::forget_active_session() {
    m_active.reset();
    m_last_seen.reset();
    m_unwritten_end.reset();
}

void SessionTracker::end_idle_session() {
    end_session(last_seen());
    log_info("tracker idle");
}

void SessionTracker::start_session(const std::string& app_name, const std::string& window_title, const DateTime& at) {
    const std::int64_t id = m_store.start_session(app_name, window_title, to_storage_timestamp(at));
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
    const DateTime end = m_unwritten_end ? std::min(m_unwritten_end->at, at) : at;
    const std::int64_t duration = duration_seconds(m_active->start_at, end);
    try {
        // A row deleted meanwhile changes nothing here; the next start writes a new one.
        m_store.end_session(m_active->session_id, to_storage_timestamp(end), duration);
    } catch (...) {
        if (!m_unwritten_end) {
            m_unwritten_end = UnwrittenEnd{end, std::nullopt};
        }
        throw;
    }
    log_session_ended(duration);
    m_active.reset();
    m_last_seen.reset();
    m_unwritten_end.reset();
}

} // namespace lumivane

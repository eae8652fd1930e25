#pragma once

#include <functional>

#include "utils/time.h"

namespace lumivane {

// The daily refresh of the rolling backup while the daemon runs, when the user asked for it
// (the setting "auto_backup_daily"). The copy attempted at start counts as the first; after
// that a copy is due 24 hours after the last attempt. A clock set back starts the 24 hours anew
// from the new time, so a copy is never put off by more than a day.
class DailyBackup {
public:
    static constexpr double kPeriodSeconds = 24 * 60 * 60;

    // `last_refresh`: when the copy at start was attempted.
    explicit DailyBackup(const DateTime& last_refresh) : m_last(last_refresh) {}

    // Runs `refresh` (true when it made a copy) when `enabled` and a copy is due at `now`;
    // true when it ran. A refresh that fails or throws counts as done: the next attempt comes
    // a day later, not at every sample.
    bool run_if_due(bool enabled, const DateTime& now, const std::function<bool()>& refresh);

    const DateTime& last_refresh() const { return m_last; }

private:
    DateTime m_last;
};

} // namespace lumivane

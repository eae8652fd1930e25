#include "services/daily_backup.h"

#include <exception>
#include <string>

#include "utils/logging.h"

namespace lumivane {

bool DailyBackup::run_if_due(bool enabled, const DateTime& now, const std::function<bool()>& refresh) {
    if (now < m_last) {
        m_last = now; // the clock went back
    }
    if (!enabled || seconds_between(m_last, now) < kPeriodSeconds) {
        return false;
    }
    m_last = now;
    try {
        log_debug(refresh() ? "Daily rolling backup refreshed" : "Daily rolling backup not refreshed");
    } catch (const std::exception& e) {
        log_warning(std::string("Rolling backup not refreshed: ") + e.what());
    }
    return true;
}

} // namespace lumivane

#pragma once

// What the General and Tracking tabs ask of the system: where the status poll looks, and the
// Windows autostart. Tests hand in their own.

#include <memory>

#include "gui/pages/settings_status.h"
#include "utils/time.h"

namespace lumivane {

class WindowsStartup;

namespace settings {

struct Platform {
    TrackingProbe tracking;
    // Null where autostart is not offered (elsewhere than on Windows): the switch is left out.
    std::shared_ptr<WindowsStartup> startup;
};

// The running system's: the daemon lock and window state at their default places.
Platform system_platform(Clock clock);

} // namespace settings
} // namespace lumivane

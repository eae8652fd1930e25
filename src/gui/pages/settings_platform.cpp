#include "gui/pages/settings_platform.h"

#include "windows/startup.h"

namespace lumivane::settings {

Platform system_platform(Clock clock) {
    return Platform{system_tracking_probe(std::move(clock)), make_windows_startup()};
}

} // namespace lumivane::settings

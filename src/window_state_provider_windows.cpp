#include "window_state.h"

#include "windows/tracker.h"

namespace lumivane {

// On Windows the daemon asks Win32 itself; the state file plays no part. The dummy stands in
// only when the Win32 provider cannot be made.
std::unique_ptr<WindowStateProvider> get_default_provider(const std::optional<std::filesystem::path>&) {
    try {
        return std::make_unique<WindowsNativeWindowStateProvider>();
    } catch (...) {
        return std::make_unique<DummyWindowStateProvider>();
    }
}

} // namespace lumivane

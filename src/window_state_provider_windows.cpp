#include "window_state.h"

namespace lumivane {

// Placeholder until the Win32 provider lands: it will return that provider, and the dummy
// only when it cannot be made. The state file plays no part on Windows.
std::unique_ptr<WindowStateProvider> get_default_provider(const std::optional<std::filesystem::path>&) {
    return std::make_unique<DummyWindowStateProvider>();
}

} // namespace lumivane

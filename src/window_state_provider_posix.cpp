#include "window_state.h"

namespace lumivane {

// Outside Windows the companion extension's file is the only source of samples.
std::unique_ptr<WindowStateProvider> get_default_provider(const std::optional<std::filesystem::path>& state_path) {
    return std::make_unique<JSONFileWindowStateProvider>(state_path);
}

} // namespace lumivane

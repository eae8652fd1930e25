#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "models/window_state.h"

namespace lumivane {

inline constexpr const char* kDummyProviderError = "Native window tracking not implemented yet";

// Reads the window-state file (default_state_path() when none is given). Never throws:
// every fault of the file becomes an error text in the result.
WindowStateReadResult read_window_state(const std::optional<std::filesystem::path>& path = std::nullopt);

// The state of read_window_state, or none.
std::optional<WindowState> load_window_state(const std::optional<std::filesystem::path>& path = std::nullopt);

// The sampling interface: one sample, or the reason there is none.
class WindowStateProvider {
public:
    virtual ~WindowStateProvider() = default;
    virtual WindowStateReadResult get_window_state() = 0;
};

// Samples the companion extension's current_window.json.
class JSONFileWindowStateProvider : public WindowStateProvider {
public:
    explicit JSONFileWindowStateProvider(const std::optional<std::filesystem::path>& path = std::nullopt);
    WindowStateReadResult get_window_state() override;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Stands in where no native provider can be made.
class DummyWindowStateProvider : public WindowStateProvider {
public:
    WindowStateReadResult get_window_state() override;
};

// A new provider for this platform: the Win32 provider on Windows (the dummy when that
// cannot be made), else the window-state file provider on `state_path`.
std::unique_ptr<WindowStateProvider>
get_default_provider(const std::optional<std::filesystem::path>& state_path = std::nullopt);

} // namespace lumivane

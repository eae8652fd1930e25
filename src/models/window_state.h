#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lumivane {

// One focused-window sample, as its source gave it (nothing trimmed).
struct WindowState {
    std::string app;
    std::string title;
    std::string timestamp; // ISO-8601; empty when the source gave none

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The outcome of one sampling attempt: a sample, or the reason there is none.
struct WindowStateReadResult {
    std::optional<WindowState> state;
    std::optional<std::string> error;

    static WindowStateReadResult of(WindowState state) { return {std::move(state), std::nullopt}; }
    static WindowStateReadResult failure(std::string error) { return {std::nullopt, std::move(error)}; }
};

} // namespace lumivane

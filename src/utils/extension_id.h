#pragma once

namespace lumivane {

// The companion GNOME Shell extension's identifier, as in extension/metadata.json (the build
// checks that the two agree); the dashboard enables it with `gnome-extensions enable`.
inline constexpr const char* kExtensionUuid = "lumivane@lumivane.app";

} // namespace lumivane

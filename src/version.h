#pragma once

namespace lumivane {

// The package's version, shown by the dashboard's About section.
inline constexpr const char* kVersion = "2.2.1";

} // namespace lumivane

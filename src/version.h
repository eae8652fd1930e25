#pragma once

namespace lumivane {

// The package's version, shown by the dashboard's About section.
inline constexpr const char* kVersion = "2.2.1";

// The project's pages, opened from the About section.
inline constexpr const char* kRepositoryUrl = "https://github.com/lumivane/lumivane";
inline constexpr const char* kDocumentationUrl = "https://github.com/lumivane/lumivane#readme";

} // namespace lumivane

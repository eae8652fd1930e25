#pragma once

#include <filesystem>
#include <string_view>

namespace lumivane {

// Writes `content` to a temporary file in the same folder and renames it over `path`,
// so readers and a crash mid-write never leave a truncated file. The folder must exist.
// Returns false (and leaves the old file) when any step fails.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);

} // namespace lumivane

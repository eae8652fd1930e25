#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Writes `content` to a temporary file in the same folder and renames it over `path`,
// so readers and a crash mid-write never leave a truncated file. The folder must exist.
// Returns false (and leaves the old file) when any step fails.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content);

// The same for content that `write` streams out (returning false to give up, with the reason
// in `error`), so a large file never has to be held in memory. Nothing on success, else why
// it failed; the temporary file is removed and the old file stays.
std::optional<std::string> write_stream_atomically(const std::filesystem::path& path,
                                                   const std::function<bool(std::ostream& out, std::string& error)>& write);

// A name for a temporary file beside `path`, unique within this process and among processes.
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

} // namespace lumivane

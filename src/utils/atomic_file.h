#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "utils/file_access.h"

namespace lumivane {

// Every file the programs replace whole goes through these. The content goes to a temporary
// file beside the file replaced, reaches the disk, and is renamed over it; the folder's entry
// then reaches the disk too. Readers, a crash and a power cut thus see the old file or the new
// one, whole. A path that is a symbolic link is written through the link: the file it leads to
// is replaced and the link stays. A file replaced keeps its mode; a new one gets `access`.

// Returns false (and leaves the old file) when any step fails. The folder must exist.
bool write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           FileAccess access = FileAccess::Document);

// The same for content that `write` streams out (returning false to give up, with the reason
// in `error`), so a large file never has to be held in memory. Nothing on success, else why
// it failed; the temporary file is removed and the old file stays.
std::optional<std::string> write_stream_atomically(const std::filesystem::path& path,
                                                   const std::function<bool(std::ostream& out, std::string& error)>& write,
                                                   FileAccess access = FileAccess::Document);

// The same for a file that another writer fills at a name it is given (SQLite): `fill` gets the
// temporary file, already made empty with the mode the result will have, and returns the reason
// when it fails (removing what else it made beside it).
std::optional<std::string>
replace_file_atomically(const std::filesystem::path& path,
                        const std::function<std::optional<std::string>(const std::filesystem::path& temporary)>& fill,
                        FileAccess access = FileAccess::Document);

// A name for a temporary file beside `path`, unique within this process and among processes.
std::filesystem::path temporary_sibling(const std::filesystem::path& path);

} // namespace lumivane

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumivane {

// Which file a path names right now: the same path can come to name another file when the
// first is deleted or replaced while a program still has it open.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// None when nothing is at the path, or when the platform cannot tell (files that are open
// cannot be deleted or replaced there).
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

} // namespace lumivane

/*
 * Identifies a file by device and inode number together, since inode numbers repeat between file
 * systems; symbolic links are followed.
 */
#include "utils/file_identity.h"

#include <sys/stat.h>

namespace lumivane {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace lumivane

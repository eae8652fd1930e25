#include "utils/file_access.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace lumivane {
namespace fs = std::filesystem;

// Windows has no permission bits: a file or folder takes the access list of the folder it is
// made in, and the data folder lies in the user's own %LOCALAPPDATA%. So folders and files are
// made as usual, and nothing is narrowed.

bool create_private_folders(const fs::path& folder, std::error_code& error) {
    error.clear();
    fs::create_directories(folder, error);
    return !error;
}

void create_private_file(const fs::path&) {}

std::optional<unsigned> make_folder_private(const fs::path&) {
    return std::nullopt;
}

namespace detail {

std::optional<unsigned> file_permissions(const fs::path&) {
    return std::nullopt;
}

std::error_code create_new_file(const fs::path& file, FileAccess, const std::optional<unsigned>&) {
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ::_close(fd);
    return {};
}

std::error_code sync_file(const fs::path& file) {
    const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    const int result = ::_commit(fd);
    const int error = errno;
    ::_close(fd);
    return result == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

// NTFS journals its folder entries itself; a folder cannot be opened to be flushed.
void sync_folder(const fs::path&) {}

} // namespace detail
} // namespace lumivane

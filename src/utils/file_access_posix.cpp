/*
 * Creates folders and files with narrow modes and supplies the system steps of an atomic write:
 * reading a mode, creating a file, flushing a file and its folder. Failures come from errno by way
 * of last_error, which has to run before another call can overwrite the value. Descriptor closes
 * what was opened on each way out, after the return value has been built.
 */
#include "utils/file_access.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/descriptor_posix.h"

namespace lumivane {
namespace fs = std::filesystem;
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kDocument = 0666;
constexpr mode_t kOthers = 077;

std::error_code last_error() {
    return {errno, std::generic_category()};
}

} // namespace

bool create_private_folders(const fs::path& folder, std::error_code& error) {
    error.clear();
    // The folders that are missing, from `folder` up to the first that is there.
    std::vector<fs::path> missing;
    // With only "/a" present, "/a/b/c" gathers "/a/b/c" and then "/a/b". A relative path ends when
    // its parent is empty.
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) {
                error = std::make_error_code(std::errc::not_a_directory);
                return false;
            }
            break;
        }
        // Only plain absence counts as missing; a path that cannot be examined ends the call
        // before anything is created.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            error = ec;
            return false;
        }
        missing.push_back(p);
        // The root is its own parent, so without this stop the walk would never end.
        if (p == p.parent_path()) {
            break;
        }
    }
    // Gathered from the deepest up, so made in reverse: a parent must exist before its child.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kPrivateFolder) != 0) {
            // Kept before is_directory runs, since that call may change errno.
            const std::error_code failed = last_error();
            std::error_code ignored;
            if (failed != std::errc::file_exists || !fs::is_directory(*it, ignored)) {
                error = failed; // made by someone else meanwhile is fine
                return false;
            }
        }
    }
    return true;
}

void create_private_file(const fs::path& file) {
    detail::create_new_file(file, FileAccess::Private, std::nullopt); // the caller's own open reports a failure
}

std::optional<unsigned> make_folder_private(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & kOthers) == 0) {
        return std::nullopt;
    }
    // Takes away group and other rights but keeps the owner's and the special bits: 0755 becomes
    // 0700, 02750 becomes 02700. The return value below is the mode from before.
    const mode_t narrowed = info.st_mode & 07777 & ~kOthers;
    if (::chmod(folder.c_str(), narrowed) != 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(info.st_mode & 07777);
}

namespace detail {

std::optional<unsigned> file_permissions(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<unsigned>(info.st_mode & 0777);
}

std::error_code create_new_file(const fs::path& file, FileAccess access, const std::optional<unsigned>& permissions) {
    // These are upper bounds unless `permissions` is given: under a umask of 022 a document's 0666
    // ends as 0644.
    const mode_t mode =
        permissions ? static_cast<mode_t>(*permissions) : (access == FileAccess::Private ? kPrivateFile : kDocument);
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (fd.get() < 0) {
        return last_error();
    }
    // The umask narrows what open() gives; a file that replaces another keeps that one's mode.
    if (permissions && ::fchmod(fd.get(), mode) != 0) {
        return last_error();
    }
    return {};
}

std::error_code sync_file(const fs::path& file) {
    // A fresh descriptor is enough, because fsync flushes the file's data whichever descriptor
    // wrote it.
    const Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
        return last_error();
    }
    return {};
}

void sync_folder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    const Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        ::fsync(fd.get()); // a file system that cannot sync a folder has nothing to lose
    }
}

} // namespace detail
} // namespace lumivane

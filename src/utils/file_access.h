#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace lumivane {

// Who may read a file that this system creates. A file it replaces keeps the mode it had.
enum class FileAccess {
    Document, // as the user's other documents: what the umask leaves of rw-rw-rw-
    Private,  // its owner alone (rw-------): window titles and settings in the data folder
};

namespace detail {

// The steps of an atomic write (utils/atomic_file) that differ by platform.

// The permission bits of an existing file; none when there is none or the platform has none.
std::optional<unsigned> file_permissions(const std::filesystem::path& file);
// Creates `file`, which must not exist (else std::errc::file_exists), empty: with exactly
// `permissions` when given, else with `access`.
std::error_code create_new_file(const std::filesystem::path& file, FileAccess access,
                                const std::optional<unsigned>& permissions);
// Writes what the system holds of the file to the disk.
std::error_code sync_file(const std::filesystem::path& file);
// The same for a folder's entries (a rename in it); nothing where the platform cannot.
void sync_folder(const std::filesystem::path& folder);

} // namespace detail
} // namespace lumivane

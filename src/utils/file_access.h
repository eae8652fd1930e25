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

// Creates `folder` and the parents it lacks, each new one for its owner alone (rwx------), as
// the extension creates the data folder; folders already there are left as they are. False with
// the reason in `error` when one cannot be made (a file in the way, no rights).
bool create_private_folders(const std::filesystem::path& folder, std::error_code& error);
// The same, throwing std::filesystem::filesystem_error.
void create_private_folders(const std::filesystem::path& folder);

// Creates `file` empty for its owner alone when nothing is there, so that a program which then
// opens it (SQLite, which gives its journal files the database's mode) keeps that mode. Does
// nothing when the file exists or cannot be made: the caller's own open reports why.
void create_private_file(const std::filesystem::path& file);

// When `folder` is a folder of the running user that others may read or enter, takes their
// rights away; the mode it had when it did, none when it left the folder as it was.
std::optional<unsigned> make_folder_private(const std::filesystem::path& folder);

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

#include "utils/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#define LUMIVANE_GETPID _getpid
#else
#include <unistd.h>
#define LUMIVANE_GETPID getpid
#endif

namespace lumivane {
namespace fs = std::filesystem;
namespace {

// As many links as Linux follows before it gives up.
constexpr int kMaxLinks = 40;
// A temporary name left by a process long gone that had our process id.
constexpr int kNameAttempts = 8;

std::string reason(int error_number, const char* fallback) {
    return error_number != 0 ? std::generic_category().message(error_number) : std::string(fallback);
}

// The file that writing to `path` replaces: the end of the links it names, each one relative to
// the folder it lies in. An error for a loop of links.
std::optional<fs::path> link_target(const fs::path& path, std::error_code& error) {
    fs::path target = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec))) {
            return target;
        }
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            error = ec;
            return std::nullopt;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return std::nullopt;
}

} // namespace

fs::path temporary_sibling(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = path;
    temp += ".tmp-" + std::to_string(LUMIVANE_GETPID()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

std::optional<std::string>
replace_file_atomically(const fs::path& path, const std::function<std::optional<std::string>(const fs::path&)>& fill,
                        FileAccess access) {
    std::error_code ec;
    const std::optional<fs::path> target = link_target(path, ec);
    if (!target) {
        return "Cannot write " + path.string() + ": " + ec.message();
    }
    const std::optional<unsigned> permissions = detail::file_permissions(*target);
    fs::path temp;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temp = temporary_sibling(*target);
        ec = detail::create_new_file(temp, access, permissions);
        if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (ec) {
        return "Cannot write " + path.string() + ": " + ec.message(); // the name the user knows
    }
    std::error_code ignored;
    std::optional<std::string> failure;
    try {
        failure = fill(temp);
    } catch (...) {
        fs::remove(temp, ignored); // a writer's own error (a failing database read) is its caller's
        throw;
    }
    if (failure) {
        fs::remove(temp, ignored);
        return failure;
    }
    if ((ec = detail::sync_file(temp))) {
        fs::remove(temp, ignored);
        return "Cannot write " + path.string() + ": " + ec.message();
    }
    fs::rename(temp, *target, ec);
    if (ec) {
        fs::remove(temp, ignored);
        return "Cannot replace " + path.string() + ": " + ec.message();
    }
    detail::sync_folder(target->parent_path());
    return std::nullopt;
}

std::optional<std::string> write_stream_atomically(const fs::path& path,
                                                   const std::function<bool(std::ostream& out, std::string& error)>& write,
                                                   FileAccess access) {
    return replace_file_atomically(
        path,
        [&](const fs::path& temp) -> std::optional<std::string> {
            errno = 0;
            // The file is there already, with its mode; opening it keeps that.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) {
                return "Cannot write " + path.string() + ": " + reason(errno, "the file could not be opened");
            }
            std::string error;
            const bool written = write(out, error);
            errno = 0;
            out.flush();
            if (!written || !out) {
                const int write_errno = errno;
                return written ? "Cannot write " + path.string() + ": " + reason(write_errno, "write failed") : error;
            }
            out.close();
            if (!out) {
                return "Cannot write " + path.string() + ": the file could not be closed";
            }
            return std::nullopt;
        },
        access);
}

bool write_file_atomically(const fs::path& path, std::string_view content, FileAccess access) {
    return !write_stream_atomically(
                path,
                [&](std::ostream& out, std::string&) {
                    out.write(content.data(), static_cast<std::streamsize>(content.size()));
                    return true;
                },
                access)
                .has_value();
}

} // namespace lumivane

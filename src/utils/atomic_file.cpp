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
namespace {

std::string reason(int error_number, const char* fallback) {
    return error_number != 0 ? std::generic_category().message(error_number) : std::string(fallback);
}

} // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(LUMIVANE_GETPID()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

std::optional<std::string> write_stream_atomically(const std::filesystem::path& path,
                                                   const std::function<bool(std::ostream& out, std::string& error)>& write) {
    const std::filesystem::path temp = temporary_sibling(path);
    std::error_code ignored;
    {
        errno = 0;
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "Cannot create " + temp.string() + ": " + reason(errno, "the file could not be opened");
        }
        std::string error;
        const bool written = write(out, error);
        errno = 0;
        out.flush();
        if (!written || !out) {
            const int write_errno = errno;
            out.close();
            std::filesystem::remove(temp, ignored);
            return written ? "Cannot write " + path.string() + ": " + reason(write_errno, "write failed") : error;
        }
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ignored);
            return "Cannot write " + path.string() + ": the file could not be closed";
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ignored);
        return "Cannot replace " + path.string() + ": " + ec.message();
    }
    return std::nullopt;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    return !write_stream_atomically(path, [&](std::ostream& out, std::string&) {
                out.write(content.data(), static_cast<std::streamsize>(content.size()));
                return true;
            }).has_value();
}

} // namespace lumivane

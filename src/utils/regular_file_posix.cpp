#include "utils/regular_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/descriptor_posix.h"

namespace lumivane {
namespace {

RegularFileRead unavailable(int error) {
    RegularFileRead result;
    result.status = RegularFileRead::Status::Unavailable;
    result.reason = std::strerror(error);
    return result;
}

} // namespace

RegularFileRead read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // Non-blocking, so opening a FIFO without a writer returns at once; no controlling
    // terminal is taken should a terminal device stand there.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return unavailable(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return unavailable(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return unavailable(EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        return {RegularFileRead::Status::NotRegular, {}, {}};
    }
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        return {RegularFileRead::Status::TooLarge, {}, {}};
    }
    RegularFileRead result;
    result.status = RegularFileRead::Status::Ok;
    result.content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return unavailable(errno);
        }
        if (n == 0) {
            break;
        }
        // A file that grew while it was read is measured again here.
        if (static_cast<std::size_t>(n) > max_bytes - result.content.size()) {
            return {RegularFileRead::Status::TooLarge, {}, {}};
        }
        result.content.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof buffer) {
            break; // a regular file gives less than asked only at its end
        }
    }
    return result;
}

} // namespace lumivane

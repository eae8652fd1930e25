#include "utils/lock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumivane {

bool LumivaneInstanceLock::acquire_platform() {
    // For its owner alone, as everything in the data folder.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw LockFileError(m_path, std::strerror(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK || err == EAGAIN) {
            return false;
        }
        throw std::system_error(err, std::generic_category(), "Cannot lock " + m_path.string());
    }
    // Held: the file now names this process.
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::write(fd, pid.data(), pid.size());
        (void)written;
    }
    m_handle = fd;
    return true;
}

void LumivaneInstanceLock::release_platform() {
    const int fd = static_cast<int>(m_handle);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

} // namespace lumivane

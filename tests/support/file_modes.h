#pragma once

// Permission bits for the tests of who may read the files the programs make (POSIX only).

#include <filesystem>

#include <sys/stat.h>

namespace lumivane::test {

// A umask for one scope, such as the 022 most systems give a user.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// The permission bits of what `path` leads to; 0 when there is nothing.
inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace lumivane::test

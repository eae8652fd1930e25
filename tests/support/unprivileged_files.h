#pragma once

// File permission checks of an ordinary user for the calling thread, for one scope: tests
// of unwritable folders then hold also when the suite runs as root (Linux only).

#ifdef __linux__
#include <sys/fsuid.h>
#include <unistd.h>

namespace lumivane::test {

class UnprivilegedFiles {
public:
    UnprivilegedFiles() : m_was_root(::geteuid() == 0) {
        if (m_was_root) {
            ::setfsuid(kNobody);
            ::setfsgid(kNobody);
        }
    }
    ~UnprivilegedFiles() {
        if (m_was_root) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    static constexpr unsigned kNobody = 65534;
    bool m_was_root;
};

} // namespace lumivane::test
#else
namespace lumivane::test {
// Elsewhere nothing is changed; tests of unwritable folders skip where folders have no such rights.
class UnprivilegedFiles {
public:
    UnprivilegedFiles() {}
    ~UnprivilegedFiles() {}
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;
};
} // namespace lumivane::test
#endif

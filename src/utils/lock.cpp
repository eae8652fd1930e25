#include "utils/lock.h"

#include "utils/file_access.h"
#include "utils/paths.h"

namespace lumivane {

LockFileError::LockFileError(std::filesystem::path path, std::string reason)
    : std::runtime_error("Cannot open lock file " + path_to_utf8(path) + ": " + reason), m_path(std::move(path)),
      m_reason(std::move(reason)) {}

LumivaneInstanceLock::LumivaneInstanceLock(const std::filesystem::path& lock_path) : m_path(expand_user(lock_path)) {}

LumivaneInstanceLock::~LumivaneInstanceLock() { release(); }

bool LumivaneInstanceLock::acquire() {
    if (is_held()) {
        return true;
    }
    if (m_path.has_parent_path()) {
        create_private_folders(m_path.parent_path()); // errors reach the caller
    }
    return acquire_platform();
}

void LumivaneInstanceLock::release() {
    if (!is_held()) {
        return;
    }
    release_platform();
    m_handle = kNoHandle;
}

ScopedInstanceLock::ScopedInstanceLock(const std::filesystem::path& lock_path) : m_lock(lock_path) {
    if (!m_lock.acquire()) {
        throw LumivaneAlreadyRunningError();
    }
}

ScopedInstanceLock::~ScopedInstanceLock() { m_lock.release(); }

} // namespace lumivane

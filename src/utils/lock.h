#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumivane {

inline constexpr const char* kAlreadyRunningMessage =
    "Lumivane tracker is already running. No second tracker instance was started.";

// Raised when the daemon's lock is held by another process.
class LumivaneAlreadyRunningError : public std::runtime_error {
public:
    LumivaneAlreadyRunningError() : std::runtime_error(kAlreadyRunningMessage) {}
    explicit LumivaneAlreadyRunningError(const std::string& message) : std::runtime_error(message) {}
};

// Raised when the lock file itself cannot be opened (no rights, bad path): that is a
// fault to report, not a sign that another instance runs.
class LockFileError : public std::runtime_error {
public:
    LockFileError(std::filesystem::path path, std::string reason);

    const std::filesystem::path& path() const { return m_path; }
    // The system's reason, without the file's name.
    const std::string& reason() const { return m_reason; }

private:
    std::filesystem::path m_path;
    std::string m_reason;
};

// A non-blocking exclusive lock on a file, held for as long as the object holds it.
// The file holds the process id of the last process that took the lock.
class LumivaneInstanceLock {
public:
    explicit LumivaneInstanceLock(const std::filesystem::path& lock_path);
    ~LumivaneInstanceLock();
    LumivaneInstanceLock(const LumivaneInstanceLock&) = delete;
    LumivaneInstanceLock& operator=(const LumivaneInstanceLock&) = delete;

    // One attempt, never waits. True when this object now holds the lock; false when
    // another holder has it. Throws LockFileError when the file cannot be opened and
    // std::system_error for a folder that cannot be created or another locking error.
    bool acquire();
    // Gives the lock up when held; otherwise does nothing.
    void release();

    bool is_held() const { return m_handle != kNoHandle; }
    const std::filesystem::path& lock_path() const { return m_path; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    bool acquire_platform();
    void release_platform();

    std::filesystem::path m_path;
    std::intptr_t m_handle = kNoHandle; // file descriptor or HANDLE
};

// Takes the lock for a scope or raises LumivaneAlreadyRunningError.
class ScopedInstanceLock {
public:
    explicit ScopedInstanceLock(const std::filesystem::path& lock_path);
    ~ScopedInstanceLock();
    ScopedInstanceLock(const ScopedInstanceLock&) = delete;
    ScopedInstanceLock& operator=(const ScopedInstanceLock&) = delete;

private:
    LumivaneInstanceLock m_lock;
};

} // namespace lumivane

#include "utils/lock.h"

#include <windows.h>

#include <string>
#include <system_error>

#include "utils/paths.h"

namespace lumivane {

bool LumivaneInstanceLock::acquire_platform() {
    HANDLE file = CreateFileW(m_path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw LockFileError(m_path, std::system_category().message(static_cast<int>(error)));
    }
    // A byte-range lock on the first byte, in one attempt.
    OVERLAPPED at_zero{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_zero)) {
        CloseHandle(file);
        return false;
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    const std::string pid = std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    FlushFileBuffers(file);
    m_handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void LumivaneInstanceLock::release_platform() {
    HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    OVERLAPPED at_zero{};
    UnlockFileEx(file, 0, 1, 0, &at_zero);
    CloseHandle(file);
}

} // namespace lumivane

/*
 * Asks Windows for the running program's path, giving an empty path on failure.
 */
#include "utils/paths.h"

#include <windows.h>

#include <vector>

namespace lumivane {

std::filesystem::path executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        // A length equal to the buffer's size means the path was cut short, so the buffer doubles
        // and the call is repeated.
        if (n < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace lumivane

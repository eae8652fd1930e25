#include "utils/paths.h"

#include <windows.h>

#include <vector>

#include "utils/utf16_windows.h"

namespace lumivane {

// The wide environment: the narrow one holds only what the ANSI code page can spell, so a
// profile folder with other characters would name a folder that does not exist.
std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wide_name = to_wide(name);
    // The size with the terminating null, so 0 only for a variable that is not set.
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(size);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(), size);
    if (length >= size) {
        return std::nullopt;
    }
    return to_utf8(std::wstring_view(buffer.data(), length));
}

} // namespace lumivane

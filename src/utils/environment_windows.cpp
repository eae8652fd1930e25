#include "utils/paths.h"

#include <windows.h>

#include <vector>

namespace lumivane {

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string narrow(const wchar_t* wide, int length) {
    if (length <= 0) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, text.data(), n, nullptr, nullptr);
    return text;
}

} // namespace

// The wide environment: the narrow one holds only what the ANSI code page can spell, so a
// profile folder with other characters would name a folder that does not exist.
std::optional<std::string> get_env(const std::string& name) {
    const std::wstring wide_name = widen(name);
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
    return narrow(buffer.data(), static_cast<int>(length));
}

} // namespace lumivane

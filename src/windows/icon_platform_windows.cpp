#include "windows/icon_platform.h"

#include <windows.h>

#include <string>
#include <vector>

#include "utils/utf16_windows.h"

namespace lumivane {

namespace {

class WindowsIconPlatform final : public FileSystemIconPlatform {
public:
    RegistryAnswer app_path(RegistryHive hive, const std::string& name) const override {
        const std::wstring subkey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + to_wide(name);
        HKEY root = hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
            return {RegistryAnswer::Status::Missing, {}};
        }
        if (status != ERROR_SUCCESS) {
            return {RegistryAnswer::Status::Error, {}};
        }
        DWORD type = 0;
        DWORD bytes = 0;
        status = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
        RegistryAnswer answer{RegistryAnswer::Status::Missing, {}};
        if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
            DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
            if (status == ERROR_SUCCESS) {
                std::wstring value(buffer.data(), size / sizeof(wchar_t));
                while (!value.empty() && value.back() == L'\0') {
                    value.pop_back();
                }
                answer = {RegistryAnswer::Status::Found, to_utf8(value)};
            } else {
                answer = {RegistryAnswer::Status::Error, {}};
            }
        } else if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
            answer = {RegistryAnswer::Status::Error, {}};
        }
        RegCloseKey(key);
        return answer;
    }
};

} // namespace

std::unique_ptr<IconLookupPlatform> make_system_icon_lookup_platform() {
    return std::make_unique<WindowsIconPlatform>();
}

bool icons_come_from_files() {
    return true;
}

} // namespace lumivane

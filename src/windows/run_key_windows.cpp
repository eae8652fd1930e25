#include "windows/run_key.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumivane {
namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// The system's text for a registry status, without its closing line break.
std::string reason(LSTATUS status) {
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? "registry error " + std::to_string(status) : narrow(text);
}

bool is_missing(LSTATUS status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

class Win32RunKeyWriter final : public RunKeyWriter {
public:
    explicit Win32RunKeyWriter(HKEY key) : m_key(key) {}
    ~Win32RunKeyWriter() override { RegCloseKey(m_key); }
    Win32RunKeyWriter(const Win32RunKeyWriter&) = delete;
    Win32RunKeyWriter& operator=(const Win32RunKeyWriter&) = delete;

    std::optional<std::string> set_text(const std::string& name, const std::string& data) override {
        const std::wstring wide = widen(data);
        const auto bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)); // with its terminating null
        const LSTATUS status =
            RegSetValueExW(m_key, widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes);
        if (status != ERROR_SUCCESS) {
            return reason(status);
        }
        return std::nullopt;
    }

    std::optional<std::string> remove(const std::string& name) override {
        const LSTATUS status = RegDeleteValueW(m_key, widen(name).c_str());
        if (status != ERROR_SUCCESS && !is_missing(status)) {
            return reason(status);
        }
        return std::nullopt;
    }

private:
    HKEY m_key;
};

class Win32RunKey final : public RunKey {
public:
    explicit Win32RunKey(const std::string& subkey) : m_subkey(widen(subkey)) {}

    RunValue read(const std::string& name) override {
        HKEY key = nullptr;
        LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, m_subkey.c_str(), 0, KEY_QUERY_VALUE, &key);
        if (is_missing(status)) {
            return {RunValue::Status::Missing, {}, {}};
        }
        if (status != ERROR_SUCCESS) {
            return {RunValue::Status::Error, {}, reason(status)};
        }
        const RunValue value = read_open(key, widen(name));
        RegCloseKey(key);
        return value;
    }

    std::unique_ptr<RunKeyWriter> open_for_writing(std::string& error) override {
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, m_subkey.c_str(), 0, KEY_SET_VALUE, &key);
        if (status != ERROR_SUCCESS) {
            error = reason(status);
            return nullptr;
        }
        return std::make_unique<Win32RunKeyWriter>(key);
    }

private:
    static RunValue read_open(HKEY key, const std::wstring& name) {
        DWORD type = 0;
        DWORD bytes = 0;
        LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes);
        if (is_missing(status)) {
            return {RunValue::Status::Missing, {}, {}};
        }
        if (status != ERROR_SUCCESS) {
            return {RunValue::Status::Error, {}, reason(status)};
        }
        if (type != REG_SZ && type != REG_EXPAND_SZ) {
            return {RunValue::Status::Error, {}, "the value is not text"};
        }
        // The value may change between the two calls: read again while it grows.
        std::vector<wchar_t> buffer;
        do {
            buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
            bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            status =
                RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &bytes);
        } while (status == ERROR_MORE_DATA);
        if (status != ERROR_SUCCESS) {
            return {is_missing(status) ? RunValue::Status::Missing : RunValue::Status::Error,
                    {},
                    is_missing(status) ? std::string() : reason(status)};
        }
        std::wstring text(buffer.data(), (std::min<std::size_t>)(bytes / sizeof(wchar_t), buffer.size()));
        while (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        return {RunValue::Status::Found, narrow(text), {}};
    }

    std::wstring m_subkey;
};

} // namespace

std::unique_ptr<RunKey> make_system_run_key() {
    return make_current_user_run_key(kRunKeyPath);
}

std::unique_ptr<RunKey> make_current_user_run_key(const std::string& subkey) {
    return std::make_unique<Win32RunKey>(subkey);
}

} // namespace lumivane

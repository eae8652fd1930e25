#pragma once

// The registry for tests that run on Windows (under Wine in CI): keys of a test's own, made
// fresh and deleted with all they hold, and values of a shared key put back as they were, so
// that a run leaves the registry as it found it. Tests run side by side in several processes,
// so each works in keys whose names no other test uses.

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "utils/utf16_windows.h"

namespace lumivane::test {

// A value as the registry holds it: its type and bytes; `exists` false for none.
struct RawValue {
    bool exists = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

inline void check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(status));
    }
}

inline bool key_exists(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

inline RawValue read_raw(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    LSTATUS status = RegGetValueW(root, subkey.c_str(), name.empty() ? nullptr : name.c_str(),
                                  RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) {
        return {};
    }
    check(status, "RegGetValueW");
    RawValue value{true, type, std::vector<BYTE>(size)};
    status = RegGetValueW(root, subkey.c_str(), name.empty() ? nullptr : name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type,
                          value.bytes.data(), &size);
    check(status, "RegGetValueW");
    value.bytes.resize(size);
    return value;
}

// Creates the key when it is missing.
inline void write_raw(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD type, const void* data,
                      DWORD size) {
    HKEY key = nullptr;
    check(RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
          "RegCreateKeyExW");
    const LSTATUS status =
        RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    check(status, "RegSetValueExW");
}

// A text value with its terminating null; `name` empty for the key's default value.
inline void write_text(HKEY root, const std::wstring& subkey, const std::wstring& name, const std::string& utf8,
                       DWORD type = REG_SZ) {
    const std::wstring wide = to_wide(utf8);
    write_raw(root, subkey, name, type, wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

inline void write_dword(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD data) {
    write_raw(root, subkey, name, REG_DWORD, &data, sizeof data);
}

inline void put_back(HKEY root, const std::wstring& subkey, const std::wstring& name, const RawValue& value) {
    if (value.exists) {
        write_raw(root, subkey, name, value.type, value.bytes.data(), static_cast<DWORD>(value.bytes.size()));
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
}

// The text of a text value, without its terminating nulls; empty for any other.
inline std::string text_of(const RawValue& value) {
    if (!value.exists || (value.type != REG_SZ && value.type != REG_EXPAND_SZ)) {
        return {};
    }
    std::wstring wide(reinterpret_cast<const wchar_t*>(value.bytes.data()), value.bytes.size() / sizeof(wchar_t));
    while (!wide.empty() && wide.back() == L'\0') {
        wide.pop_back();
    }
    return to_utf8(wide);
}

inline DWORD value_count(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    check(RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key), "RegOpenKeyExW");
    DWORD values = 0;
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                            nullptr, nullptr, nullptr);
    RegCloseKey(key);
    check(status, "RegQueryInfoKeyW");
    return values;
}

// A name no other test process uses: "lumivane-test-<process>-<random>".
inline std::wstring unique_key_name() {
    std::random_device random;
    return L"lumivane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(random());
}

// A fresh key `parent\name` under `root`; at the end it is deleted with all it holds, and so
// are the folders of `parent` that it had to create (each when no other test put a key in it
// meanwhile).
class ScratchKey {
public:
    ScratchKey(HKEY root, const std::wstring& parent, const std::wstring& name = unique_key_name())
        : m_root(root), m_path(parent + L"\\" + name) {
        for (std::wstring missing = parent; !missing.empty() && !key_exists(root, missing);) {
            m_created_parents.push_back(missing);
            const std::size_t cut = missing.rfind(L'\\');
            missing = cut == std::wstring::npos ? std::wstring() : missing.substr(0, cut);
        }
        HKEY key = nullptr;
        DWORD disposition = 0;
        check(RegCreateKeyExW(root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              "RegCreateKeyExW");
        RegCloseKey(key);
        if (disposition != REG_CREATED_NEW_KEY) {
            throw std::runtime_error("the test's key exists already");
        }
    }
    ~ScratchKey() {
        RegDeleteTreeW(m_root, m_path.c_str());
        RegDeleteKeyW(m_root, m_path.c_str());
        for (const std::wstring& parent : m_created_parents) {
            RegDeleteKeyW(m_root, parent.c_str()); // refused while it still holds a key
        }
    }
    ScratchKey(const ScratchKey&) = delete;
    ScratchKey& operator=(const ScratchKey&) = delete;

    HKEY root() const { return m_root; }
    const std::wstring& path() const { return m_path; }
    std::string utf8_path() const { return to_utf8(m_path); }

private:
    HKEY m_root;
    std::wstring m_path;
    std::vector<std::wstring> m_created_parents; // the deepest first
};

// Named values of a key that others use too: put back as they were at the end.
class SavedValues {
public:
    SavedValues(HKEY root, std::wstring subkey, std::vector<std::wstring> names)
        : m_root(root), m_subkey(std::move(subkey)) {
        for (auto& name : names) {
            RawValue value = read_raw(m_root, m_subkey, name);
            m_saved.emplace_back(std::move(name), std::move(value));
        }
    }
    ~SavedValues() {
        for (const auto& [name, value] : m_saved) {
            try {
                put_back(m_root, m_subkey, name, value);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "a value of " << to_utf8(m_subkey) << " was not put back: " << error.what();
            }
        }
    }
    SavedValues(const SavedValues&) = delete;
    SavedValues& operator=(const SavedValues&) = delete;

private:
    HKEY m_root;
    std::wstring m_subkey;
    std::vector<std::pair<std::wstring, RawValue>> m_saved;
};

} // namespace lumivane::test

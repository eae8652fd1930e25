#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "support/platform.h"
#include "utils/paths.h"

namespace lumivane::test {

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        // A name nobody holds yet: create_directory makes it only when it is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / ("lumivane-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                m_path = candidate;
                return;
            }
        }
        std::abort();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / std::string(name); }

private:
    std::filesystem::path m_path;
};

inline void write_file(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name), m_old(get_env(name)) {
        if (value != nullptr) {
            set_env(m_name, value);
        } else {
            unset_env(m_name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            set_env(m_name, *m_old);
        } else {
            unset_env(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Puts the data folder ("lumivane") inside `folder` for one scope, through the platform's
// variable (XDG_DATA_HOME, or LOCALAPPDATA on Windows).
class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::filesystem::path& folder)
        : m_env(kDataHomeVariable, path_to_utf8(folder).c_str()) {}

private:
    ScopedEnv m_env;
};

} // namespace lumivane::test

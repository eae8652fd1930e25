/*
 * Answers environment and registry queries from maps that the test fills, and file queries from
 * the real file system after translating the path. The translation is done by resolve, whose
 * result goes on to the base class or to std::filesystem. The log of queried paths and the
 * counters share one mutex. The maps have no lock, so set them up before lookups start on other
 * threads.
 */
#pragma once

// A stand-in for a Windows machine: drive letters map onto real folders (fixtures under
// tests/data or a test's own temporary folder), path components match without regard to
// case and folders list their entries sorted, as NTFS does; environment and registry
// answers are set by the test.

#include "windows/icon_platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace lumivane::test {

class FixtureIconPlatform : public FileSystemIconPlatform {
public:
    // The letter is upper-cased here and again in resolve, so 'c' and 'C' name the same drive.
    // Mapping a letter again replaces its root.
    void map_drive(char letter, std::filesystem::path root) { m_drives[upper(letter)] = std::move(root); }
    // Names are matched exactly, case included, so they must be spelled the way the code under
    // test asks for them.
    void set_env(const std::string& name, std::string value) { m_env[name] = std::move(value); }
    void set_data_dir(std::string path) { m_data_dir = std::move(path); }
    // The hive is part of the key, so one name can have different answers in different hives; the
    // case of the name does not matter.
    void set_app_path(RegistryHive hive, const std::string& name, RegistryAnswer answer) {
        m_registry[{hive, fold(name)}] = std::move(answer);
    }
    // Compares the folded path text before it is resolved: "C:\Apps" also covers "c:\apps", but
    // not "C:/Apps" or a trailing backslash. Only listing fails; exists still finds the folder.
    void fail_listing(const std::string& path) { m_unlistable.insert(fold(path)); }

    // Every path whose existence was asked, in order.
    std::vector<std::string> queried() const {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can go through it while other threads
        // add queries.
        return m_queried;
    }
    int registry_reads() const {
        std::lock_guard lock(m_mutex);
        return m_registry_reads;
    }
    int listings() const {
        std::lock_guard lock(m_mutex);
        return m_listings;
    }

    std::optional<std::string> environment(const std::string& name) const override {
        const auto it = m_env.find(name);
        return it == m_env.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::string data_dir() const override { return m_data_dir; }

    bool exists(const std::string& path) const override {
        {
            std::lock_guard lock(m_mutex);
            // Logged before resolving, so paths on unmapped drives and paths that do not exist are
            // recorded too.
            m_queried.push_back(path);
        }
        const auto real = resolve(path);
        std::error_code ec;
        // With the error code overload, a file system error reads as "does not exist" instead of
        // throwing.
        return real && std::filesystem::exists(*real, ec);
    }
    std::optional<std::int64_t> modification_time(const std::string& path) const override {
        const auto real = resolve(path);
        return real ? FileSystemIconPlatform::modification_time(real->string()) : std::nullopt;
    }
    std::optional<std::string> read_file(const std::string& path) const override {
        const auto real = resolve(path);
        return real ? FileSystemIconPlatform::read_file(real->string()) : std::nullopt;
    }
    std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path) const override {
        {
            std::lock_guard lock(m_mutex);
            // Counted before any check, so failed listings are included.
            ++m_listings;
        }
        const auto real = resolve(path);
        if (!real || m_unlistable.count(fold(path)) != 0) {
            return std::nullopt;
        }
        auto entries = FileSystemIconPlatform::list_directory(real->string());
        if (entries) {
            // The file system gives entries in no set order; sorting by folded name makes the
            // result the same on every host.
            std::sort(entries->begin(), entries->end(),
                      [](const DirectoryEntry& a, const DirectoryEntry& b) { return fold(a.name) < fold(b.name); });
        }
        return entries;
    }
    RegistryAnswer app_path(RegistryHive hive, const std::string& name) const override {
        {
            std::lock_guard lock(m_mutex);
            ++m_registry_reads;
        }
        const auto it = m_registry.find({hive, fold(name)});
        // A name that was never set gets a default-constructed answer, and the read has been
        // counted all the same.
        return it == m_registry.end() ? RegistryAnswer{} : it->second;
    }

    // "C:\a\B" -> <root of C>/a/b, each component matched without regard to case.
    std::optional<std::filesystem::path> resolve(const std::string& path) const {
        // Only paths that begin with a drive letter and a colon can be resolved; relative and UNC
        // paths give nullopt, as does a drive without a mapping.
        if (path.size() < 2 || path[1] != ':') {
            return std::nullopt;
        }
        const auto drive = m_drives.find(upper(path[0]));
        if (drive == m_drives.end()) {
            return std::nullopt;
        }
        std::filesystem::path real = drive->second;
        std::string rest = path.substr(2);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        std::size_t start = 0;
        while (start <= rest.size()) {
            // At the last component find returns npos and min turns it into the length. For "/a"
            // the parts are "" and "a"; start then becomes 3, past the length 2, and the loop
            // ends.
            const std::size_t end = std::min(rest.find('/', start), rest.size());
            const std::string part = rest.substr(start, end - start);
            start = end + 1;
            // Skips the empty part before the leading slash and those from doubled or trailing
            // slashes.
            if (part.empty()) {
                continue;
            }
            real = match_component(real, part);
        }
        return real;
    }

private:
    // The cast is needed because std::toupper is undefined for negative values, which a plain char
    // can hold for non-ASCII bytes.
    static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
    static std::string fold(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }
    static std::filesystem::path match_component(const std::filesystem::path& folder, const std::string& part) {
        std::error_code ec;
        // The exact spelling comes first: it saves a scan, and it wins where a case-sensitive host
        // holds two names that differ only in case.
        if (std::filesystem::exists(folder / part, ec)) {
            return folder / part;
        }
        // If the folder is missing or cannot be opened, the error code makes this an end iterator
        // and the loop body does not run.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (fold(entry.path().filename().string()) == fold(part)) {
                return entry.path();
            }
        }
        // Without a match the part is appended as given, so resolve still returns a path and the
        // later file query reports it as missing.
        return folder / part;
    }

    std::map<char, std::filesystem::path> m_drives;
    std::map<std::string, std::string> m_env;
    std::string m_data_dir;
    std::map<std::pair<RegistryHive, std::string>, RegistryAnswer> m_registry;
    std::set<std::string> m_unlistable;
    // Mutable, like the log and counters it guards, because the overridden queries are const.
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_queried;
    mutable int m_registry_reads = 0;
    mutable int m_listings = 0;
};

// The fixture machine: C: is tests/data/icon_lookup/C, D: is a test's own folder (data dir D:\lumivane).
inline void set_up_fixture_machine(FixtureIconPlatform& platform, const std::filesystem::path& d_drive) {
    platform.map_drive('C', std::filesystem::path(LUMIVANE_TEST_DATA_DIR) / "icon_lookup" / "C");
    platform.map_drive('D', d_drive);
    // The values are Windows paths, not host paths, so that lookups built on them pass through
    // resolve like any other.
    platform.set_env("LOCALAPPDATA", "C:\\Users\\me\\AppData\\Local");
    platform.set_env("APPDATA", "C:\\Users\\me\\AppData\\Roaming");
    platform.set_env("ProgramFiles", "C:\\Program Files");
    platform.set_env("ProgramFiles(x86)", "C:\\Program Files (x86)");
    platform.set_env("ALLUSERSPROFILE", "C:\\ProgramData");
    platform.set_env("windir", "C:\\Windows");
    platform.set_data_dir("D:\\lumivane");
}

} // namespace lumivane::test

#pragma once

// What the Windows icon lookup needs from the system: environment variables, files and
// folders, and the App Paths registry keys. Paths are UTF-8 text in Windows form
// ("C:\Program Files\..."), so the lookup's rules can be exercised on any platform.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

enum class RegistryHive { CurrentUser, LocalMachine };

struct RegistryAnswer {
    enum class Status { Found, Missing, Error };
    Status status = Status::Missing;
    std::string value; // the default value, UTF-8, when found
};

struct DirectoryEntry {
    std::string name;
    bool is_directory = false;
};

class IconLookupPlatform {
public:
    virtual ~IconLookupPlatform() = default;

    // Unset variables give nullopt.
    virtual std::optional<std::string> environment(const std::string& name) const = 0;
    // The folder that holds exe_paths.json.
    virtual std::string data_dir() const = 0;

    virtual bool exists(const std::string& path) const = 0;
    // An opaque modification stamp that changes when the file is rewritten; nullopt when unreadable.
    virtual std::optional<std::int64_t> modification_time(const std::string& path) const = 0;
    virtual std::optional<std::string> read_file(const std::string& path) const = 0;
    // The folder's entries in the order the file system lists them; nullopt when it cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path) const = 0;

    // The default value of Software\Microsoft\Windows\CurrentVersion\App Paths\<name>, taken literally.
    virtual RegistryAnswer app_path(RegistryHive hive, const std::string& name) const = 0;
};

// Environment and files through the C++ library; the registry is left to the platform.
class FileSystemIconPlatform : public IconLookupPlatform {
public:
    std::optional<std::string> environment(const std::string& name) const override;
    std::string data_dir() const override;
    bool exists(const std::string& path) const override;
    std::optional<std::int64_t> modification_time(const std::string& path) const override;
    std::optional<std::string> read_file(const std::string& path) const override;
    std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path) const override;
};

// The running system's implementation (the registry is only read on Windows).
std::unique_ptr<IconLookupPlatform> make_system_icon_lookup_platform();

// True on Windows, where icons come from files; elsewhere they come from the icon theme.
bool icons_come_from_files();

} // namespace lumivane

#include "windows/icon_platform.h"

#include "utils/paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace lumivane {
namespace fs = std::filesystem;

namespace {

fs::path native(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

std::optional<std::string> FileSystemIconPlatform::environment(const std::string& name) const {
    return get_env(name);
}

std::string FileSystemIconPlatform::data_dir() const {
    return utf8(lumivane_data_dir());
}

bool FileSystemIconPlatform::exists(const std::string& path) const {
    std::error_code ec;
    return !path.empty() && fs::exists(native(path), ec);
}

std::optional<std::int64_t> FileSystemIconPlatform::modification_time(const std::string& path) const {
    std::error_code ec;
    const auto stamp = fs::last_write_time(native(path), ec);
    if (ec) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(stamp.time_since_epoch().count());
}

std::optional<std::string> FileSystemIconPlatform::read_file(const std::string& path) const {
    std::ifstream in(native(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return content;
}

std::optional<std::vector<DirectoryEntry>> FileSystemIconPlatform::list_directory(const std::string& path) const {
    std::error_code ec;
    fs::directory_iterator it(native(path), ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return std::nullopt;
        }
        std::error_code type_ec;
        entries.push_back({utf8(it->path().filename()), it->is_directory(type_ec)});
    }
    if (ec) {
        return std::nullopt;
    }
    return entries;
}

} // namespace lumivane

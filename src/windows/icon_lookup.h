#pragma once

// Finds the file that shows a Windows application's icon (its executable, a packaged
// application's logo image or its Start Menu shortcut) for a display name. Every answer is
// remembered for the life of the object; one object serves all threads.

#include "windows/icon_platform.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// Lower-cased shortcut name without ".lnk" -> full path of the shortcut, in the order found.
struct ShortcutIndex {
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<std::string, std::string, std::less<>> by_name;
};

class WindowsIconLookup {
public:
    explicit WindowsIconLookup(const IconLookupPlatform& platform) : m_platform(platform) {}
    WindowsIconLookup(const WindowsIconLookup&) = delete;
    WindowsIconLookup& operator=(const WindowsIconLookup&) = delete;

    // A path naming an executable, a logo image (.png/.ico) or a shortcut (.lnk), or nullopt.
    std::optional<std::string> find_exe_path(std::string_view app_name);
    // The best logo image beside an executable, by file-name score.
    std::optional<std::string> find_uwp_png_icon(std::string_view exe_path) const;
    // Built on first use, once; callers asking meanwhile wait for the complete index.
    const ShortcutIndex& start_menu_shortcuts();

    const IconLookupPlatform& platform() const { return m_platform; }

private:
    std::optional<std::string> search(const std::string& key);
    std::optional<std::string> search_exe_paths_file(const std::vector<std::string>& names);
    std::optional<std::string> search_registry(const std::vector<std::string>& names) const;
    std::optional<std::string> search_start_menu(const std::vector<std::string>& names);
    std::string env_path(const char* variable, std::string_view rest) const;
    void walk_shortcuts(const std::string& folder, ShortcutIndex& index) const;

    const IconLookupPlatform& m_platform;

    std::mutex m_memo_mutex;
    std::map<std::string, std::optional<std::string>, std::less<>> m_memo;

    std::mutex m_exe_paths_mutex;
    std::vector<std::pair<std::string, std::string>> m_exe_paths; // file order
    std::optional<std::int64_t> m_exe_paths_mtime;

    std::once_flag m_shortcuts_once;
    ShortcutIndex m_shortcuts;
};

// The process-wide lookup over the running system.
WindowsIconLookup& default_windows_icon_lookup();

std::optional<std::string> _find_win32_exe_path(std::string_view app_name);
std::optional<std::string> find_uwp_png_icon(std::string_view exe_path);
const ShortcutIndex& get_start_menu_shortcuts();

namespace detail {
// "C:\..." or "C:/...": a path on a local drive letter (no UNC share, device or relative path).
bool is_local_drive_path(std::string_view path);
// Score of a logo file name: keyword score plus size bonus; 0 when a skip word occurs or nothing matches.
int logo_score(std::string_view lower_name);
} // namespace detail

} // namespace lumivane

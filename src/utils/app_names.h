#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumivane {

// Process names under which the dashboard's own windows can show up when it is run from a
// development build. A window of one of these hosts whose title shows a dashboard window
// counts as "Lumivane". Index 0 is the plain name, index 1 the debug-build name (CMake's
// usual "d" postfix), index 2 the file name as Windows reports an image before its extension
// is dropped.
inline constexpr std::size_t kHostPlain = 0;
inline constexpr std::size_t kHostDebug = 1;
inline constexpr std::size_t kHostFileName = 2;
inline constexpr std::array<std::string_view, 3> INTERPRETER_HOST_NAMES = {
    "lumivane-dashboard",
    "lumivane-dashboardd",
    "lumivane-dashboard.exe",
};

// One installed application's desktop entry: its Name= and Icon= values (icon may be empty).
struct DesktopEntry {
    std::string name;
    std::string icon;
};

// Desktop entries by id (file name without ".desktop", lower-cased), in the order in which
// the ids were first added. A later entry of an existing id replaces the pair in place.
class DesktopIndex {
public:
    void add(std::string id, DesktopEntry entry);
    const DesktopEntry* find(std::string_view id) const;

    const std::vector<std::pair<std::string, DesktopEntry>>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

private:
    std::vector<std::pair<std::string, DesktopEntry>> m_entries;
    std::unordered_map<std::string, std::size_t> m_positions;
};

// Scans the ".desktop" files directly in each folder, in the order given. Folders that do not
// exist are skipped; an error inside a folder ends that folder's scan only.
DesktopIndex build_desktop_index(const std::vector<std::filesystem::path>& folders);

// The folders the process index scans on this platform (none on Windows).
std::vector<std::filesystem::path> default_desktop_entry_folders();

// The process's desktop-entry index, built on first use from the default folders. Safe to call
// from any thread: a caller that asks while it is being built waits for the complete index.
const DesktopIndex& get_linux_desktop_index();

// The name of the entry that matches an identifier in the given index, or nullopt.
std::optional<std::string> find_desktop_name(const DesktopIndex& index, std::string_view raw_app);
std::optional<std::string> find_linux_desktop_name(std::string_view raw_app);

// The display name for a raw application identifier (never empty). The title decides only
// for a few hosts. The first form uses the process index; the second a given one.
std::string normalize_app_name(std::string_view app_name, std::string_view window_title = "");
std::string normalize_app_name(std::string_view app_name, std::string_view window_title, const DesktopIndex& index);

// Whether the window title can change the display name of this identifier (the few hosts
// whose windows belong to other applications). For every other identifier
// normalize_app_name gives the same name whatever the title, so a list of names needs
// the titles of these identifiers only.
bool window_title_matters(std::string_view app_name);

namespace detail {
// Case-folded identifier -> display name, each identifier once.
extern const std::array<std::pair<std::string_view, std::string_view>, 89> APP_NAME_MAP;
// The display name of a case-folded identifier in that table, or nullopt.
std::optional<std::string_view> lookup_app_name(std::string_view key);
// unicode::casefold and unicode::to_lower with a shortcut for ASCII text, which names mostly are.
std::string fold_case(std::string_view text);
std::string lower_case(std::string_view text);
std::string trim_text(std::string_view text);
// Dashes and underscores become blanks; each run of letters starts upper case, the rest lower.
std::string casing_rule(std::string_view raw);
} // namespace detail

} // namespace lumivane

#include "windows/icon_lookup.h"

#include "utils/unicode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

namespace lumivane {

namespace {

struct NamedPaths {
    std::string_view name;
    std::vector<std::pair<const char*, std::string_view>> paths; // variable, rest
};

// Fixed install folders, by lower-cased display name, in the order tried.
const std::vector<NamedPaths>& known_paths() {
    static const std::vector<NamedPaths> table = {
        {"vs code",
         {{"LOCALAPPDATA", "Programs\\Microsoft VS Code\\Code.exe"},
          {"ProgramFiles", "Microsoft VS Code\\Code.exe"},
          {"ProgramFiles(x86)", "Microsoft VS Code\\Code.exe"}}},
        {"vscode",
         {{"LOCALAPPDATA", "Programs\\Microsoft VS Code\\Code.exe"}, {"ProgramFiles", "Microsoft VS Code\\Code.exe"}}},
        {"visual studio code",
         {{"LOCALAPPDATA", "Programs\\Microsoft VS Code\\Code.exe"}, {"ProgramFiles", "Microsoft VS Code\\Code.exe"}}},
        {"chrome",
         {{"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
          {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"}}},
        {"edge",
         {{"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
          {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"}}},
        {"whatsapp",
         {{"LOCALAPPDATA", "Microsoft\\WindowsApps\\WhatsApp.exe"},
          {"LOCALAPPDATA", "WhatsApp\\WhatsApp.exe"},
          {"ProgramFiles", "WindowsApps\\WhatsApp.exe"},
          {"LOCALAPPDATA", "Programs\\WhatsApp\\WhatsApp.exe"}}},
        {"whatsapp.root",
         {{"LOCALAPPDATA", "Microsoft\\WindowsApps\\WhatsApp.exe"},
          {"LOCALAPPDATA", "WhatsApp\\WhatsApp.exe"},
          {"ProgramFiles", "WindowsApps\\WhatsApp.exe"}}},
        {"onenote",
         {{"ProgramFiles", "Microsoft Office\\root\\Office16\\ONENOTE.EXE"},
          {"ProgramFiles(x86)", "Microsoft Office\\root\\Office16\\ONENOTE.EXE"}}},
        {"settings", {{"windir", "ImmersiveControlPanel\\SystemSettings.exe"}}},
        {"spotify", {{"APPDATA", "Spotify\\Spotify.exe"}, {"LOCALAPPDATA", "Microsoft\\WindowsApps\\Spotify.exe"}}},
    };
    return table;
}

struct Aliases {
    std::string_view name;
    std::vector<std::string_view> aliases;
};

const std::vector<Aliases>& win_app_aliases() {
    static const std::vector<Aliases> table = {
        {"vs code", {"code", "code.exe", "vscode", "visual studio code"}},
        {"vscode", {"code", "code.exe", "vs code"}},
        {"visual studio code", {"code", "code.exe", "vscode"}},
        {"code", {"code", "code.exe", "vscode", "vs code"}},
        {"chrome", {"chrome", "chrome.exe", "google chrome"}},
        {"firefox", {"firefox", "firefox.exe"}},
        {"brave", {"brave", "brave.exe", "brave-browser"}},
        {"spotify", {"spotify", "spotify.exe"}},
        {"discord", {"discord", "discord.exe"}},
        {"slack", {"slack", "slack.exe"}},
        {"telegram", {"telegram", "telegram.exe"}},
        {"whatsapp", {"whatsapp", "whatsapp.exe", "whatsapp.root", "whatsappdesktop"}},
        {"whatsapp.root", {"whatsapp.root", "whatsapp", "whatsapp.exe"}},
        {"whatsappdesktop", {"whatsappdesktop", "whatsapp", "whatsapp.exe"}},
        {"onenote", {"onenote", "onenoteim", "onenote.exe", "onenoteim.exe"}},
        {"settings", {"systemsettings", "systemsettings.exe", "settings"}},
    };
    return table;
}

struct SysFallback {
    std::string_view name;
    std::string_view rest; // below windir
};

constexpr std::array<SysFallback, 4> SYS_FALLBACKS = {{
    {"explorer", "explorer.exe"},
    {"taskmgr", "System32\\taskmgr.exe"},
    {"cmd", "System32\\cmd.exe"},
    {"powershell", "System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
}};

constexpr std::array<std::string_view, 7> LOGO_SUB_NAMES = {"assets", "images",    "img",    "icons",
                                                            "res",    "resources", "notepad"};
constexpr std::array<std::string_view, 4> LOGO_SKIP_WORDS = {"bg", "background", "banner", "hero"};
// Scored (9 - position) * 10, first match in this order.
constexpr std::array<std::string_view, 9> LOGO_PRIORITY_KEYWORDS = {
    "square44x44logo", "square150x150logo", "storelogo", "titleicon", "applist",
    "smalllogo",       "graphicslogo",      "logo",      "icon"};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

std::string join(std::string_view folder, std::string_view rest) {
    if (folder.empty()) {
        return std::string(rest);
    }
    std::string out(folder);
    if (!is_separator(out.back())) {
        out += '\\';
    }
    out += rest;
    return out;
}

// The folder that holds a path; a drive root keeps its separator ("C:\").
std::string parent_of(std::string_view path) {
    const auto cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) {
        return {};
    }
    if (cut == 2 && path.size() > 2 && path[1] == ':') {
        return std::string(path.substr(0, 3));
    }
    return std::string(path.substr(0, cut));
}

std::string lower(std::string_view text) {
    return unicode::to_lower(text);
}

std::size_t char_count(std::string_view text) {
    return unicode::decode(text).size();
}

std::string replace_blanks(std::string text, char with) {
    std::replace(text.begin(), text.end(), ' ', with);
    return text;
}

void add_unique(std::vector<std::string>& names, std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(std::move(name));
    }
}

} // namespace

namespace detail {

bool is_local_drive_path(std::string_view path) {
    if (path.size() < 3) {
        return false;
    }
    const char drive = path[0];
    const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
    return letter && path[1] == ':' && is_separator(path[2]);
}

int logo_score(std::string_view lower_name) {
    for (const auto word : LOGO_SKIP_WORDS) {
        if (contains(lower_name, word)) {
            return 0;
        }
    }
    int score = 0;
    for (std::size_t k = 0; k < LOGO_PRIORITY_KEYWORDS.size(); ++k) {
        if (contains(lower_name, LOGO_PRIORITY_KEYWORDS[k])) {
            score = static_cast<int>(LOGO_PRIORITY_KEYWORDS.size() - k) * 10;
            break;
        }
    }
    if (contains(lower_name, "scale-200") || contains(lower_name, "targetsize")) {
        score += 5;
    } else if (contains(lower_name, "scale-100")) {
        score += 2;
    }
    return score;
}

} // namespace detail

std::string WindowsIconLookup::env_path(const char* variable, std::string_view rest) const {
    std::string base = m_platform.environment(variable).value_or("");
    if (base.empty() && std::string_view(variable) == "windir") {
        base = "C:\\Windows";
    }
    return join(base, rest);
}

std::optional<std::string> WindowsIconLookup::find_exe_path(std::string_view app_name) {
    if (app_name.empty()) {
        return std::nullopt;
    }
    const std::string key = lower(unicode::trim(app_name));
    {
        std::lock_guard lock(m_memo_mutex);
        if (const auto it = m_memo.find(key); it != m_memo.end()) {
            return it->second;
        }
    }
    // Searched outside the lock so that other names go on meanwhile; a name searched twice at
    // once gives the same answer both times.
    std::optional<std::string> found = search(key);
    std::lock_guard lock(m_memo_mutex);
    return m_memo.emplace(key, std::move(found)).first->second;
}

std::optional<std::string> WindowsIconLookup::search(const std::string& key) {
    for (const auto& entry : known_paths()) {
        if (entry.name == key) {
            for (const auto& [variable, rest] : entry.paths) {
                std::string path = env_path(variable, rest);
                if (m_platform.exists(path)) {
                    return path;
                }
            }
            break;
        }
    }

    std::vector<std::string> names;
    add_unique(names, key);
    add_unique(names, replace_blanks(key, '-'));
    add_unique(names, replace_blanks(key, '_'));
    for (const auto& entry : win_app_aliases()) {
        if (entry.name == key) {
            for (const auto alias : entry.aliases) {
                add_unique(names, std::string(alias));
            }
            break;
        }
    }

    if (auto path = search_exe_paths_file(names)) {
        return path;
    }
    for (const auto& tool : SYS_FALLBACKS) {
        if (tool.name == key) {
            std::string path = env_path("windir", tool.rest);
            if (m_platform.exists(path)) {
                return path;
            }
            break;
        }
    }
    if (auto path = search_registry(names)) {
        return path;
    }
    return search_start_menu(names);
}

std::optional<std::string> WindowsIconLookup::search_exe_paths_file(const std::vector<std::string>& names) {
    const std::string file = join(m_platform.data_dir(), "exe_paths.json");
    std::vector<std::pair<std::string, std::string>> members;
    try {
        if (!m_platform.exists(file)) {
            return std::nullopt;
        }
        std::lock_guard lock(m_exe_paths_mutex);
        const auto mtime = m_platform.modification_time(file);
        if (mtime && mtime != m_exe_paths_mtime) {
            // A failed read or parse changes nothing, so the next search tries again.
            if (const auto text = m_platform.read_file(file)) {
                const auto json = nlohmann::ordered_json::parse(*text);
                if (!json.is_object()) {
                    return std::nullopt;
                }
                std::vector<std::pair<std::string, std::string>> fresh;
                for (const auto& [name, value] : json.items()) {
                    if (value.is_string()) {
                        fresh.emplace_back(name, value.get<std::string>());
                    }
                }
                m_exe_paths = std::move(fresh);
                m_exe_paths_mtime = mtime;
            }
        }
        members = m_exe_paths;
    } catch (const std::exception&) {
        return std::nullopt;
    }

    for (const auto& [name, path] : members) {
        if (std::find(names.begin(), names.end(), lower(name)) == names.end()) {
            continue;
        }
        // Any program can write this file, so only plain local paths are followed (no
        // network shares, device or relative paths).
        if (path.empty() || !detail::is_local_drive_path(path) || !m_platform.exists(path)) {
            continue;
        }
        if (contains(path, "WindowsApps") || contains(path, "Packages")) {
            if (auto logo = find_uwp_png_icon(path)) {
                return logo;
            }
        }
        return path;
    }
    return std::nullopt;
}

std::optional<std::string> WindowsIconLookup::search_registry(const std::vector<std::string>& names) const {
    for (const auto& name : names) {
        for (const std::string& key_name : {name, name + ".exe"}) {
            for (const auto hive : {RegistryHive::CurrentUser, RegistryHive::LocalMachine}) {
                const RegistryAnswer answer = m_platform.app_path(hive, key_name);
                if (answer.status == RegistryAnswer::Status::Error) {
                    return std::nullopt;
                }
                // Taken literally: a quoted value or one with variables names no file.
                if (answer.status == RegistryAnswer::Status::Found && !answer.value.empty() &&
                    m_platform.exists(answer.value)) {
                    return answer.value;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> WindowsIconLookup::search_start_menu(const std::vector<std::string>& names) {
    const ShortcutIndex& index = start_menu_shortcuts();
    for (const auto& name : names) {
        if (const auto it = index.by_name.find(name); it != index.by_name.end()) {
            return it->second;
        }
    }
    for (const auto& [shortcut_name, path] : index.entries) {
        for (const auto& name : names) {
            if (char_count(name) >= 3 && contains(shortcut_name, name)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

const ShortcutIndex& WindowsIconLookup::start_menu_shortcuts() {
    std::call_once(m_shortcuts_once, [this] {
        ShortcutIndex index;
        const std::string folders[] = {
            env_path("APPDATA", "Microsoft\\Windows\\Start Menu\\Programs"),
            env_path("ALLUSERSPROFILE", "Microsoft\\Windows\\Start Menu\\Programs"),
        };
        for (const auto& folder : folders) {
            try {
                if (m_platform.exists(folder)) {
                    walk_shortcuts(folder, index);
                }
            } catch (const std::exception&) {
                // What this folder added so far stays.
            }
        }
        m_shortcuts = std::move(index);
    });
    return m_shortcuts;
}

// Each folder before its subfolders; a folder that cannot be listed is passed over.
void WindowsIconLookup::walk_shortcuts(const std::string& folder, ShortcutIndex& index) const {
    const auto entries = m_platform.list_directory(folder);
    if (!entries) {
        return;
    }
    std::vector<std::string> subfolders;
    for (const auto& entry : *entries) {
        if (entry.is_directory) {
            subfolders.push_back(join(folder, entry.name));
            continue;
        }
        const std::string name = lower(entry.name);
        if (!ends_with(name, ".lnk")) {
            continue;
        }
        std::string key = name.substr(0, name.size() - 4);
        if (index.by_name.find(key) == index.by_name.end()) {
            std::string path = join(folder, entry.name);
            index.by_name.emplace(key, path);
            index.entries.emplace_back(std::move(key), std::move(path));
        }
    }
    for (const auto& sub : subfolders) {
        walk_shortcuts(sub, index);
    }
}

std::optional<std::string> WindowsIconLookup::find_uwp_png_icon(std::string_view exe_path) const {
    if (exe_path.empty()) {
        return std::nullopt;
    }
    try {
        std::vector<std::string> bases;
        const std::string folder = parent_of(exe_path);
        bases.push_back(folder);
        const std::string package = parent_of(folder);
        if (!package.empty() && package != folder &&
            (contains(package, "WindowsApps") || contains(package, "Packages"))) {
            bases.push_back(package);
        }
        std::vector<std::string> folders = bases;
        for (const auto& base : bases) {
            for (const auto sub : LOGO_SUB_NAMES) {
                std::string path = join(base, sub);
                if (std::find(folders.begin(), folders.end(), path) == folders.end() && m_platform.exists(path)) {
                    folders.push_back(std::move(path));
                }
            }
        }

        struct Candidate {
            std::string lower_name;
            std::string path;
        };
        std::vector<Candidate> candidates;
        for (const auto& dir : folders) {
            if (!m_platform.exists(dir)) {
                continue;
            }
            const auto entries = m_platform.list_directory(dir);
            if (!entries) {
                continue;
            }
            for (const auto& entry : *entries) {
                std::string name = lower(entry.name);
                if (ends_with(name, ".png") || ends_with(name, ".ico")) {
                    candidates.push_back({std::move(name), join(dir, entry.name)});
                }
            }
        }
        if (candidates.empty()) {
            return std::nullopt;
        }
        const Candidate* best = nullptr;
        int best_score = 0;
        for (const auto& candidate : candidates) {
            const int score = detail::logo_score(candidate.lower_name);
            if (score > best_score) {
                best = &candidate;
                best_score = score;
            }
        }
        return best != nullptr ? best->path : candidates.front().path;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

WindowsIconLookup& default_windows_icon_lookup() {
    static const std::unique_ptr<IconLookupPlatform> platform = make_system_icon_lookup_platform();
    static WindowsIconLookup lookup(*platform);
    return lookup;
}

std::optional<std::string> _find_win32_exe_path(std::string_view app_name) {
    return default_windows_icon_lookup().find_exe_path(app_name);
}

std::optional<std::string> find_uwp_png_icon(std::string_view exe_path) {
    return default_windows_icon_lookup().find_uwp_png_icon(exe_path);
}

const ShortcutIndex& get_start_menu_shortcuts() {
    return default_windows_icon_lookup().start_menu_shortcuts();
}

} // namespace lumivane

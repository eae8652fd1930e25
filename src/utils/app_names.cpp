#include "utils/app_names.h"

#include "utils/unicode.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace lumivane {
namespace fs = std::filesystem;

namespace detail {

const std::array<std::pair<std::string_view, std::string_view>, 89> APP_NAME_MAP = {{
    {"code", "VS Code"},
    {"code-oss", "VS Code"},
    {"vscode", "VS Code"},
    {"visual studio code", "VS Code"},
    {"com.visualstudio.code", "VS Code"},
    {"com.visualstudio.code.oss", "VS Code"},
    {"devenv", "Visual Studio"},
    {"idea64", "IntelliJ IDEA"},
    {"idea", "IntelliJ IDEA"},
    {"pycharm64", "PyCharm"},
    {"pycharm", "PyCharm"},
    {"webstorm64", "WebStorm"},
    {"webstorm", "WebStorm"},
    {"clion64", "CLion"},
    {"sublime_text", "Sublime Text"},
    {"atom", "Atom"},
    {"antigravity", "Antigravity"},
    {"obsidian", "Obsidian"},
    {"md.obsidian", "Obsidian"},
    {"md.obsidian.obsidian", "Obsidian"},
    {"windowsterminal", "Windows Terminal"},
    {"wt", "Windows Terminal"},
    {"cmd", "Command Prompt"},
    {"powershell", "PowerShell"},
    {"pwsh", "PowerShell"},
    {"org.gnome.console", "Console"},
    {"gnome-console", "Console"},
    {"gnome-terminal", "Terminal"},
    {"org.gnome.terminal", "Terminal"},
    {"org.gnome.ptyxis", "Terminal"},
    {"kitty", "Kitty"},
    {"alacritty", "Alacritty"},
    {"google-chrome", "Chrome"},
    {"chrome", "Chrome"},
    {"chromium", "Chromium"},
    {"firefox", "Firefox"},
    {"msedge", "Microsoft Edge"},
    {"edge", "Microsoft Edge"},
    {"brave-browser", "Brave"},
    {"brave", "Brave"},
    {"opera", "Opera"},
    {"vivaldi", "Vivaldi"},
    {"arc", "Arc"},
    {"zen", "Zen Browser"},
    {"discord", "Discord"},
    {"slack", "Slack"},
    {"telegram-desktop", "Telegram"},
    {"telegram", "Telegram"},
    {"whatsapp.root", "WhatsApp"},
    {"whatsapp", "WhatsApp"},
    {"whatsappdesktop", "WhatsApp"},
    {"teams", "Microsoft Teams"},
    {"ms-teams", "Microsoft Teams"},
    {"zoom", "Zoom"},
    {"signal", "Signal"},
    {"spotify", "Spotify"},
    {"vlc", "VLC"},
    {"steam", "Steam"},
    {"steamwebhelper", "Steam"},
    {"org.gnome.showtime", "Videos"},
    {"org.gnome.decibels", "Audio Player"},
    {"explorer", "File Explorer"},
    {"file explorer", "File Explorer"},
    {"notepad", "Notepad"},
    {"notepads", "Notepad"},
    {"taskmgr", "Task Manager"},
    {"org.gnome.nautilus", "Files"},
    {"nautilus", "Files"},
    {"org.gnome.settings", "Settings"},
    {"gnome-control-center", "Settings"},
    {"systemsettings", "Settings"},
    {"org.gnome.papers", "Document Viewer"},
    {"org.gnome.papers.desktop", "Document Viewer"},
    {"gnome.org.papers", "Document Viewer"},
    {"gnome-papers", "Document Viewer"},
    {"papers", "Document Viewer"},
    {"org.gnome.calculator", "Calculator"},
    {"calculatorapp", "Calculator"},
    {"org.gnome.calendar", "Calendar"},
    {"org.gnome.texteditor", "Text Editor"},
    {"org.gnome.loupe", "Image Viewer"},
    {"org.freedesktop.gnomeabrt", "Problem Reporting"},
    {"onenoteim", "OneNote"},
    {"onenote", "OneNote"},
    {"microsoft.photos", "Photos"},
    {"photosapp", "Photos"},
    {"lumivane", "Lumivane"},
    {"lumivane-dashboard", "Lumivane"},
    {"lumivane dashboard", "Lumivane"},
}};

std::optional<std::string_view> lookup_app_name(std::string_view key) {
    static const std::unordered_map<std::string_view, std::string_view> map(APP_NAME_MAP.begin(), APP_NAME_MAP.end());
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

namespace {
bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::string fold_case(std::string_view text) {
    if (!is_ascii(text)) {
        return unicode::casefold(text);
    }
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

std::string lower_case(std::string_view text) {
    if (!is_ascii(text)) {
        return unicode::to_lower(text);
    }
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

std::string trim_text(std::string_view text) {
    if (!is_ascii(text)) {
        return unicode::trim(text);
    }
    // The ASCII characters with the White_Space property.
    constexpr std::string_view blanks = "\t\n\v\f\r ";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(begin, text.find_last_not_of(blanks) - begin + 1));
}

std::string casing_rule(std::string_view raw) {
    if (is_ascii(raw)) {
        std::string out(raw);
        bool in_run = false;
        for (char& c : out) {
            if (c == '-' || c == '_') {
                c = ' ';
            }
            if (ascii_letter(c)) {
                c = in_run ? ascii_lower(c) : ascii_upper(c);
                in_run = true;
            } else {
                in_run = false;
            }
        }
        return out;
    }
    std::u32string text = unicode::decode(raw);
    for (char32_t& c : text) {
        if (c == U'-' || c == U'_') {
            c = U' ';
        }
    }
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!unicode::is_letter(text[i])) {
            out += unicode::encode(text[i]);
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && unicode::is_letter(text[end])) {
            ++end;
        }
        out += unicode::to_upper(unicode::encode(text[i]));
        // The rest of the run as one text, so context-dependent lower-casing (final sigma) holds.
        out += unicode::to_lower(unicode::encode(std::u32string_view(text).substr(i + 1, end - i - 1)));
        i = end;
    }
    return out;
}

} // namespace detail

namespace {

bool ends_with_exe(std::string_view text) {
    if (text.size() < 4) {
        return false;
    }
    std::string tail(text.substr(text.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return tail == ".exe";
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool is_host_name(std::string_view key) {
    return std::find(INTERPRETER_HOST_NAMES.begin(), INTERPRETER_HOST_NAMES.end(), key) != INTERPRETER_HOST_NAMES.end();
}

std::optional<std::string> frame_host_name(std::string_view title) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> hosted = {{
        {"onenote", "OneNote"},
        {"settings", "Settings"},
        {"whatsapp", "WhatsApp"},
        {"calculator", "Calculator"},
        {"photos", "Photos"},
    }};
    for (const auto& [word, name] : hosted) {
        if (contains(title, word)) {
            return std::string(name);
        }
    }
    return std::nullopt;
}

std::optional<std::string> last_known_part(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t dot = key.find('.', begin);
        parts.push_back(key.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin));
        if (dot == std::string_view::npos) {
            break;
        }
        begin = dot + 1;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it->empty()) {
            continue;
        }
        if (auto name = detail::lookup_app_name(*it)) {
            return std::string(*name);
        }
    }
    return std::nullopt;
}

bool has_dot_part(std::string_view id, std::string_view part) {
    std::size_t begin = 0;
    while (begin <= id.size()) {
        std::size_t dot = id.find('.', begin);
        if (dot == std::string_view::npos) {
            dot = id.size();
        }
        if (id.substr(begin, dot - begin) == part) {
            return true;
        }
        begin = dot + 1;
    }
    return false;
}

// Name= and Icon= of the [Desktop Entry] group; nullopt when the file cannot be opened.
std::optional<DesktopEntry> read_desktop_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    DesktopEntry entry;
    bool in_group = false;
    std::string raw_line;
    while (std::getline(in, raw_line)) {
        const std::string line = detail::trim_text(unicode::drop_invalid_utf8(raw_line));
        if (line == "[Desktop Entry]") {
            in_group = true;
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            in_group = false;
            continue;
        }
        if (!in_group) {
            continue;
        }
        const std::string_view view(line);
        if (entry.name.empty() && view.starts_with("Name=")) {
            entry.name = detail::trim_text(view.substr(5));
        } else if (entry.icon.empty() && view.starts_with("Icon=")) {
            entry.icon = detail::trim_text(view.substr(5));
        }
        if (!entry.name.empty() && !entry.icon.empty()) {
            break;
        }
    }
    return entry;
}

void scan_folder(const fs::path& folder, DesktopIndex& index) {
    static constexpr std::string_view suffix = ".desktop";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return;
    }
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file_name = it->path().filename().string();
        if (file_name.size() <= suffix.size() || file_name.front() == '.' || !file_name.ends_with(suffix)) {
            continue;
        }
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) {
            continue;
        }
        // One unreadable file costs only its own entry, not the rest of the folder.
        auto entry = read_desktop_file(it->path());
        if (!entry || entry->name.empty()) {
            continue;
        }
        index.add(detail::lower_case(std::string_view(file_name).substr(0, file_name.size() - suffix.size())),
                  std::move(*entry));
    }
}

} // namespace

void DesktopIndex::add(std::string id, DesktopEntry entry) {
    const auto it = m_positions.find(id);
    if (it != m_positions.end()) {
        m_entries[it->second].second = std::move(entry);
        return;
    }
    m_positions.emplace(id, m_entries.size());
    m_entries.emplace_back(std::move(id), std::move(entry));
}

const DesktopEntry* DesktopIndex::find(std::string_view id) const {
    const auto it = m_positions.find(std::string(id));
    return it == m_positions.end() ? nullptr : &m_entries[it->second].second;
}

DesktopIndex build_desktop_index(const std::vector<fs::path>& folders) {
    DesktopIndex index;
    for (const auto& folder : folders) {
        try {
            scan_folder(folder, index);
        } catch (const std::exception&) {
            // A folder that fails part-way keeps what it added; the next one is still scanned.
        }
    }
    return index;
}

const DesktopIndex& get_linux_desktop_index() {
    // A function-local static is built exactly once; concurrent first callers wait for it.
    static const DesktopIndex index = build_desktop_index(default_desktop_entry_folders());
    return index;
}

std::optional<std::string> find_desktop_name(const DesktopIndex& index, std::string_view raw_app) {
    if (index.empty()) {
        return std::nullopt;
    }
    std::string ident = detail::lower_case(detail::trim_text(raw_app));
    if (std::string_view(ident).ends_with(".desktop")) {
        ident.resize(ident.size() - 8);
    }
    if (ident.empty()) {
        return std::nullopt;
    }
    if (const DesktopEntry* entry = index.find(ident)) {
        return entry->name;
    }
    for (const auto& [id, entry] : index.entries()) {
        const std::string_view view(id);
        const bool prefix = view.size() > ident.size() && view.starts_with(ident) && view[ident.size()] == '.';
        const bool suffix =
            view.size() > ident.size() && view.ends_with(ident) && view[view.size() - ident.size() - 1] == '.';
        if (prefix || suffix || has_dot_part(view, ident)) {
            return entry.name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_linux_desktop_name(std::string_view raw_app) {
    return find_desktop_name(get_linux_desktop_index(), raw_app);
}

std::string normalize_app_name(std::string_view app_name, std::string_view window_title, const DesktopIndex& index) {
    std::string raw = detail::trim_text(app_name);
    const std::string title = detail::fold_case(detail::trim_text(window_title));
    if (ends_with_exe(raw)) {
        raw = detail::trim_text(std::string_view(raw).substr(0, raw.size() - 4));
    }
    const std::string key = detail::fold_case(raw);

    if (is_host_name(key) && (contains(title, "lumivane") || contains(title, "excluded application") ||
                              contains(title, "service status") || contains(title, "select date"))) {
        return "Lumivane";
    }
    if (key == "applicationframehost") {
        if (auto name = frame_host_name(title)) {
            return *name;
        }
    }
    if (auto name = detail::lookup_app_name(key)) {
        return std::string(*name);
    }
    if (auto name = find_desktop_name(index, raw)) {
        return *name;
    }
    if (auto name = last_known_part(key)) {
        return *name;
    }
    if (raw.empty()) {
        return "Unknown";
    }
    return detail::casing_rule(raw);
}

bool window_title_matters(std::string_view app_name) {
    // The key of normalize_app_name above.
    std::string raw = unicode::trim(app_name);
    if (ends_with_exe(raw)) {
        raw = unicode::trim(std::string_view(raw).substr(0, raw.size() - 4));
    }
    const std::string key = unicode::casefold(raw);
    return is_host_name(key) || key == "applicationframehost";
}

std::string normalize_app_name(std::string_view app_name, std::string_view window_title) {
    return normalize_app_name(app_name, window_title, get_linux_desktop_index());
}

} // namespace lumivane

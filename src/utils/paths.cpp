#include "utils/paths.h"

#include <system_error>

namespace lumivane {
namespace fs = std::filesystem;

namespace {
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

bool exists_quiet(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}
} // namespace

// Environment values are UTF-8; a path made from plain text would read them in the C
// library's narrow encoding on Windows and garble folders with non-ASCII names.
fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path home_dir() {
    if (kWindows) {
        if (auto profile = get_env("USERPROFILE"); profile && !profile->empty()) {
            return path_from_utf8(*profile);
        }
    }
    if (auto home = get_env("HOME"); home && !home->empty()) {
        return path_from_utf8(*home);
    }
    return fs::path(".");
}

fs::path expand_user(const fs::path& path) {
    const std::string text = path_to_utf8(path);
    if (text == "~") {
        return home_dir();
    }
    if (text.size() >= 2 && text[0] == '~' && (text[1] == '/' || (kWindows && text[1] == '\\'))) {
        return home_dir() / path_from_utf8(std::string_view(text).substr(2));
    }
    return path;
}

fs::path lumivane_data_dir_for(bool windows, const EnvLookup& env, const fs::path& home) {
    if (windows) {
        if (auto local = env("LOCALAPPDATA"); local && !local->empty()) {
            return path_from_utf8(*local) / "lumivane";
        }
        return home / "AppData" / "Local" / "lumivane";
    }
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
        fs::path base = path_from_utf8(*xdg);
        const std::string& t = *xdg;
        if (t == "~") {
            base = home;
        } else if (t.size() >= 2 && t[0] == '~' && t[1] == '/') {
            base = home / path_from_utf8(std::string_view(t).substr(2));
        }
        return base / "lumivane";
    }
    return home / ".local" / "share" / "lumivane";
}

fs::path xdg_data_home() {
    if (auto xdg = get_env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
        return expand_user(path_from_utf8(*xdg));
    }
    return home_dir() / ".local" / "share";
}

fs::path lumivane_data_dir() { return lumivane_data_dir_for(kWindows, get_env, home_dir()); }

fs::path default_state_path() { return lumivane_data_dir() / "current_window.json"; }
fs::path default_log_path() { return lumivane_data_dir() / "lumivane.log"; }
fs::path default_database_path() { return lumivane_data_dir() / "lumivane.db"; }
fs::path default_lock_path() { return lumivane_data_dir() / "lumivane.lock"; }
fs::path default_gui_lock_path() { return lumivane_data_dir() / "lumivane-gui.lock"; }
fs::path default_settings_path() { return lumivane_data_dir() / "settings.json"; }
fs::path default_exe_paths_path() { return lumivane_data_dir() / "exe_paths.json"; }

fs::path package_dir() {
    const fs::path exe = executable_path();
    if (exe.empty()) {
        return fs::current_path();
    }
    const fs::path bin_dir = exe.parent_path();
    const fs::path installed = bin_dir.parent_path() / "share" / "lumivane";
    if (exists_quiet(installed / "assets")) {
        return installed;
    }
    return bin_dir;
}

fs::path get_asset_path_in(const fs::path& package, std::string_view filename) {
    const fs::path name{std::string(filename)};
    const fs::path candidates[] = {
        package / "assets" / name,
        package.parent_path() / "assets" / name,
        fs::path("/usr/share/lumivane/assets") / name,
    };
    for (const auto& candidate : candidates) {
        if (exists_quiet(candidate)) {
            return candidate;
        }
    }
    return candidates[0];
}

fs::path get_asset_path(std::string_view filename) { return get_asset_path_in(package_dir(), filename); }

} // namespace lumivane

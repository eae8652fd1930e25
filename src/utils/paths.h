#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Reads an environment variable as UTF-8 text; nullopt when it is not set.
std::optional<std::string> get_env(const std::string& name);

// Paths from and to UTF-8 text whatever the platform's narrow encoding (on Windows the ANSI
// code page, which cannot spell every name).
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

std::filesystem::path home_dir();

// A leading "~" (alone or followed by a separator) becomes the home folder.
std::filesystem::path expand_user(const std::filesystem::path& path);

// XDG_DATA_HOME when set and not empty ("~" expanded), else ~/.local/share.
std::filesystem::path xdg_data_home();

// The per-user data folder; built anew on every call.
std::filesystem::path lumivane_data_dir();

// The data-folder rule for a platform, with the environment and home folder given.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;
std::filesystem::path lumivane_data_dir_for(bool windows, const EnvLookup& env, const std::filesystem::path& home);

std::filesystem::path default_state_path();     // current_window.json
std::filesystem::path default_log_path();       // lumivane.log
std::filesystem::path default_database_path();  // lumivane.db
std::filesystem::path default_lock_path();      // lumivane.lock
std::filesystem::path default_gui_lock_path();  // lumivane-gui.lock
std::filesystem::path default_settings_path();  // settings.json
std::filesystem::path default_exe_paths_path(); // exe_paths.json

// The program's package folder: "<prefix>/share/lumivane" when the program runs from an
// installed prefix, else the folder that holds the program (a build tree).
std::filesystem::path package_dir();

// The first existing of <package>/assets/<name>, <package>/../assets/<name> and
// /usr/share/lumivane/assets/<name>; the first candidate when none exists.
std::filesystem::path get_asset_path(std::string_view filename);
std::filesystem::path get_asset_path_in(const std::filesystem::path& package, std::string_view filename);

// The running program's own file (empty when it cannot be told).
std::filesystem::path executable_path();

} // namespace lumivane

/*
 * Checks where the data directory, the files in it and the assets are looked for.
 * lumivane_data_dir_for gets the platform, the environment and the home folder as arguments, so
 * the rules of both platforms run on one machine; the other tests use real folders in a temporary
 * directory.
 */
#include "utils/paths.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.h"

namespace lumivane {
namespace {
namespace fs = std::filesystem;

// The returned function owns a copy of the map and can outlive the argument. It tells an unset
// name (nullopt) from one set to an empty text.
EnvLookup env_of(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) {
            return std::nullopt;
        }
        return it->second;
    };
}

TEST(PathsTest, DataDirectoryRules) {
    const fs::path home = "/home/ann";
    // An empty variable counts as unset. A leading "~" becomes the home folder, while a relative
    // value such as "rel" is used as it stands.
    struct Case {
        bool windows;
        std::map<std::string, std::string> env;
        fs::path expected;
    } cases[] = {
        {false, {}, "/home/ann/.local/share/lumivane"},
        {false, {{"XDG_DATA_HOME", ""}}, "/home/ann/.local/share/lumivane"},
        {false, {{"XDG_DATA_HOME", "~/data"}}, "/home/ann/data/lumivane"},
        {false, {{"XDG_DATA_HOME", "/srv/x"}}, "/srv/x/lumivane"},
        {false, {{"XDG_DATA_HOME", "rel"}}, "rel/lumivane"},
        {true, {{"LOCALAPPDATA", ""}}, home / "AppData" / "Local" / "lumivane"},
        {true, {{"LOCALAPPDATA", "C:/Users/ann/AppData/Local"}}, fs::path("C:/Users/ann/AppData/Local") / "lumivane"},
        // Values are UTF-8, whatever the narrow encoding of the platform's paths.
        {true, {{"LOCALAPPDATA", "C:/Users/\u0418\u0432\u0430\u043d/AppData/Local"}},
         fs::path(u8"C:/Users/\u0418\u0432\u0430\u043d/AppData/Local") / "lumivane"},
        {false, {{"XDG_DATA_HOME", "~/d\u00e4ta"}}, home / fs::path(u8"d\u00e4ta") / "lumivane"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lumivane_data_dir_for(c.windows, env_of(c.env), home), c.expected);
    }
}

TEST(PathsTest, DefaultFilesLiveInTheDataDirectory) {
    test::TempDir dir;
    // Has to be in place before the calls below, which take no path and would otherwise point into
    // the user's own data folder.
    test::ScopedDataHome data_home(dir.path());
    const fs::path data = dir.path() / "lumivane";
    EXPECT_EQ(lumivane_data_dir(), data);
    EXPECT_EQ(default_state_path(), data / "current_window.json");
    EXPECT_EQ(default_database_path(), data / "lumivane.db");
    EXPECT_EQ(default_lock_path(), data / "lumivane.lock");
    EXPECT_EQ(default_gui_lock_path(), data / "lumivane-gui.lock");
    EXPECT_EQ(default_log_path(), data / "lumivane.log");
}

TEST(PathsTest, AssetLookupOrder) {
    test::TempDir dir;
    const fs::path package = dir.path() / "pkg";
    fs::create_directories(package);
    // Found nowhere: the first candidate.
    EXPECT_EQ(get_asset_path_in(package, "missing.png"), package / "assets" / "missing.png");
    // Beside the package folder.
    test::write_file(dir.path() / "assets" / "a.svg", "x");
    EXPECT_EQ(get_asset_path_in(package, "a.svg"), dir.path() / "assets" / "a.svg");
    // The package's own folder wins.
    test::write_file(package / "assets" / "a.svg", "y");
    EXPECT_EQ(get_asset_path_in(package, "a.svg"), package / "assets" / "a.svg");
}

} // namespace
} // namespace lumivane

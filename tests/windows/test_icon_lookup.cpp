#include "windows/icon_lookup.h"

#include "support/temp_dir.h"
#include "windows/fixture_icon_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test::FixtureIconPlatform;
using test::TempDir;

constexpr const char* NOTES_DIR = "C:\\Program Files\\WindowsApps\\Contoso.Notes_1.0_x64";
constexpr const char* USER_START = "C:\\Users\\me\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr const char* ALL_START = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

class IconLookupTest : public ::testing::Test {
protected:
    IconLookupTest() { test::set_up_fixture_machine(platform, temp.path()); }

    void write_exe_paths(const std::string& json, std::int64_t stamp_seconds) {
        const fs::path file = temp / "lumivane" / "exe_paths.json";
        test::write_file(file, json);
        fs::last_write_time(file, m_stamp_base + std::chrono::seconds(stamp_seconds));
    }

    // Stamps a day before now: the clock's epoch lies in 2174 with libstdc++ on Linux, far
    // from any time a file really has.
    const fs::file_time_type m_stamp_base = fs::file_time_type::clock::now() - std::chrono::hours(24);

    TempDir temp;
    FixtureIconPlatform platform;
};

TEST_F(IconLookupTest, FindsEachSourceInOrder) {
    platform.set_app_path(RegistryHive::LocalMachine, "foo.exe",
                          {RegistryAnswer::Status::Found, "C:\\Tools\\Foo\\foo.exe"});
    write_exe_paths(R"({"Notes": "C:\\Program Files\\WindowsApps\\Contoso.Notes_1.0_x64\\Notes.exe",
                        "Bare": "C:\\Program Files\\WindowsApps\\Bare.App_3.0\\Bare.exe",
                        "Code.exe": "C:\\Program Files\\Microsoft VS Code\\Code.exe",
                        "Explorer": "C:\\Missing\\explorer.exe"})",
                    100);
    WindowsIconLookup lookup(platform);
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        // Install paths: the user's install comes first.
        {"VS Code", "C:\\Users\\me\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe"},
        // An alias ("code.exe") of a name without install paths matches a member of the file.
        {"Code", "C:\\Program Files\\Microsoft VS Code\\Code.exe"},
        // A packaged application from the file gives its best logo; without images, the executable.
        {"notes", std::string(NOTES_DIR) + "\\Square44x44Logo.scale-200.png"},
        {"Bare", "C:\\Program Files\\WindowsApps\\Bare.App_3.0\\Bare.exe"},
        // A member whose path is gone is passed over for the system tools.
        {"Explorer", "C:\\Windows\\explorer.exe"},
        {"PowerShell", "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        // Registry App Paths, tried with ".exe".
        {"Foo", "C:\\Tools\\Foo\\foo.exe"},
        // Start Menu: exact names, the user's shortcut before all users', subfolders, any case of ".lnk".
        {"Notepad++", std::string(USER_START) + "\\Notepad++.lnk"},
        {"git bash", std::string(USER_START) + "\\Tools\\Git Bash.LNK"},
        {"QQ", std::string(USER_START) + "\\QQ.lnk"},
        // Containment for names of at least three characters only.
        {"Zoom", std::string(ALL_START) + "\\Zoom\\Zoom Workplace.lnk"},
        {"Go", std::nullopt},
        {"Nothing Here", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.find_exe_path(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(lookup.find_exe_path(""), std::nullopt);
}

TEST_F(IconLookupTest, InstallPathsFallBackInOrder) {
    platform.set_env("LOCALAPPDATA", "C:\\Nowhere");
    WindowsIconLookup lookup(platform);
    EXPECT_EQ(lookup.find_exe_path("  vs code "), "C:\\Program Files\\Microsoft VS Code\\Code.exe");
}

TEST_F(IconLookupTest, AnswersAreRememberedHitsAndMisses) {
    WindowsIconLookup lookup(platform);
    EXPECT_EQ(lookup.find_exe_path("Nothing Here"), std::nullopt);
    EXPECT_TRUE(lookup.find_exe_path("PowerShell").has_value());
    const auto queries = platform.queried().size();
    const int reads = platform.registry_reads();
    const int listings = platform.listings();
    EXPECT_EQ(lookup.find_exe_path("nothing here"), std::nullopt);
    EXPECT_EQ(lookup.find_exe_path("POWERSHELL"), "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    EXPECT_EQ(platform.queried().size(), queries);
    EXPECT_EQ(platform.registry_reads(), reads);
    // A new name searches again but the Start Menu is walked only once.
    EXPECT_EQ(lookup.find_exe_path("Other Missing"), std::nullopt);
    EXPECT_EQ(platform.listings(), listings);
}

TEST_F(IconLookupTest, RegistryValuesAreTakenLiterally) {
    platform.set_app_path(RegistryHive::CurrentUser, "foo.exe",
                          {RegistryAnswer::Status::Found, "\"C:\\Tools\\Foo\\foo.exe\""});
    platform.set_app_path(RegistryHive::LocalMachine, "bar",
                          {RegistryAnswer::Status::Found, "C:\\Tools\\Foo\\foo.exe"});
    WindowsIconLookup lookup(platform);
    EXPECT_EQ(lookup.find_exe_path("foo"), std::nullopt);
    EXPECT_EQ(lookup.find_exe_path("bar"), "C:\\Tools\\Foo\\foo.exe");
}

TEST_F(IconLookupTest, RegistryErrorSkipsToStartMenu) {
    platform.set_app_path(RegistryHive::CurrentUser, "zoom", {RegistryAnswer::Status::Error, {}});
    platform.set_app_path(RegistryHive::LocalMachine, "zoom",
                          {RegistryAnswer::Status::Found, "C:\\Tools\\Foo\\foo.exe"});
    WindowsIconLookup lookup(platform);
    EXPECT_EQ(lookup.find_exe_path("Zoom"), std::string(ALL_START) + "\\Zoom\\Zoom Workplace.lnk");
}

TEST_F(IconLookupTest, ExePathsFileIsReadAgainWhenItChanges) {
    write_exe_paths(R"({"Foo": "C:\\Tools\\Foo\\foo.exe"})", 100);
    WindowsIconLookup lookup(platform);
    EXPECT_EQ(lookup.find_exe_path("foo"), "C:\\Tools\\Foo\\foo.exe");

    // Same modification time: the cached members answer.
    write_exe_paths(R"({"Bar": "C:\\Tools\\Foo\\foo.exe"})", 100);
    EXPECT_EQ(lookup.find_exe_path("bar"), std::nullopt);

    // A file that cannot be parsed changes nothing, and the next search reads it again.
    write_exe_paths("{broken", 200);
    EXPECT_EQ(lookup.find_exe_path("baz"), std::nullopt);
    write_exe_paths(R"({"Qux": "C:\\Tools\\Foo\\foo.exe"})", 200);
    EXPECT_EQ(lookup.find_exe_path("qux"), "C:\\Tools\\Foo\\foo.exe");

    // A top level that is not an object, or values that are not text, are passed over.
    write_exe_paths(R"(["C:\\Tools\\Foo\\foo.exe"])", 300);
    EXPECT_EQ(lookup.find_exe_path("list"), std::nullopt);
    write_exe_paths(R"({"Num": 3, "Num2": "C:\\Tools\\Foo\\foo.exe"})", 400);
    EXPECT_EQ(lookup.find_exe_path("num"), std::nullopt);
    EXPECT_EQ(lookup.find_exe_path("num2"), "C:\\Tools\\Foo\\foo.exe");
}

TEST_F(IconLookupTest, ExePathsFileFollowsOnlyLocalDrivePaths) {
    write_exe_paths(R"({"Share": "\\\\server\\share\\app.exe", "Device": "\\\\?\\C:\\Tools\\Foo\\foo.exe",
                        "Relative": "Tools\\Foo\\foo.exe", "Slash": "C:/Tools/Foo/foo.exe"})",
                    100);
    WindowsIconLookup lookup(platform);
    for (const char* name : {"share", "device", "relative"}) {
        EXPECT_EQ(lookup.find_exe_path(name), std::nullopt) << name;
    }
    EXPECT_EQ(lookup.find_exe_path("slash"), "C:/Tools/Foo/foo.exe");
    const auto queried = platform.queried();
    for (const auto& path : queried) {
        EXPECT_NE(path.rfind("\\\\", 0), 0u) << "asked the file system about " << path;
        EXPECT_NE(path, "Tools\\Foo\\foo.exe");
    }
}

TEST(IconLookupPaths, LocalDrivePaths) {
    const struct {
        const char* path;
        bool local;
    } cases[] = {
        {"C:\\Program Files\\x.exe", true},
        {"d:/x.exe", true},
        {"\\\\server\\share\\x.exe", false},
        {"\\\\?\\C:\\x.exe", false},
        {"C:x.exe", false},
        {"x.exe", false},
        {"", false},
        {"1:\\x.exe", false},
        {"/usr/bin/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::is_local_drive_path(c.path), c.local) << c.path;
    }
}

TEST(IconLookupScores, LogoNames) {
    const struct {
        const char* name;
        int score;
    } cases[] = {
        {"square44x44logo.scale-200.png", 95},
        {"square150x150logo.png", 80},
        {"storelogo.png", 70},
        {"titleicon.scale-100.png", 62},
        {"applist.targetsize-24.png", 55},
        {"smalllogo.png", 40},
        {"graphicslogo.png", 30},
        {"mylogo.ico", 20},
        {"icon.ico", 10},
        {"splashscreen.scale-200.png", 5},
        {"photo.png", 0},
        {"logo-bg.png", 0},
        {"herologo.png", 0},
        {"banner.scale-200.png", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::logo_score(c.name), c.score) << c.name;
    }
}

TEST_F(IconLookupTest, PackageLogoChoice) {
    WindowsIconLookup lookup(platform);
    const struct {
        std::string exe;
        std::optional<std::string> expected;
    } cases[] = {
        {std::string(NOTES_DIR) + "\\Notes.exe", std::string(NOTES_DIR) + "\\Square44x44Logo.scale-200.png"},
        // Nothing ranked: the first image in listing order, even a skipped one.
        {"C:\\Program Files\\WindowsApps\\Plain.App_2.0\\Plain.exe",
         "C:\\Program Files\\WindowsApps\\Plain.App_2.0\\background.png"},
        {"C:\\Program Files\\WindowsApps\\Bare.App_3.0\\Bare.exe", std::nullopt},
        // A subfolder named in the list, matched in any case.
        {"C:\\Program Files\\Sub.Package_4.0\\app\\Sub.exe",
         "C:\\Program Files\\Sub.Package_4.0\\app\\images\\Square150x150Logo.png"},
        {"", std::nullopt},
        {"C:\\Gone\\gone.exe", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.find_uwp_png_icon(c.exe), c.expected) << c.exe;
    }
}

TEST_F(IconLookupTest, ShortcutIndexOrderAndUnreadableFolders) {
    platform.fail_listing(std::string(USER_START) + "\\Tools");
    WindowsIconLookup lookup(platform);
    const ShortcutIndex& index = lookup.start_menu_shortcuts();
    std::vector<std::string> names;
    for (const auto& [name, path] : index.entries) {
        names.push_back(name);
    }
    const std::vector<std::string> expected = {"notepad++", "qq", "google earth", "zoom workplace"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(index.by_name.at("notepad++"), std::string(USER_START) + "\\Notepad++.lnk");
    EXPECT_EQ(&lookup.start_menu_shortcuts(), &index);
}

TEST_F(IconLookupTest, ConcurrentSearchesBuildTheIndexOnce) {
    WindowsIconLookup lookup(platform);
    std::vector<std::thread> threads;
    std::vector<std::optional<std::string>> results(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back(
            [&, i] { results[static_cast<std::size_t>(i)] = lookup.find_exe_path(i % 2 ? "Zoom" : "qq"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(results[static_cast<std::size_t>(i)].has_value());
    }
    // Two Start Menu roots, one subfolder each.
    EXPECT_EQ(platform.listings(), 4);
}

} // namespace
} // namespace lumivane

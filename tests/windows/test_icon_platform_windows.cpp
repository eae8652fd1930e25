// The icon lookup on the system itself: App Paths keys of both hives in the registry, and
// install folders, the Start Menu and exe_paths.json on files laid out in the test's own
// folder, which the environment variables point at.

#include "windows/icon_lookup.h"
#include "windows/icon_platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "utils/paths.h"
#include "windows/scratch_registry_windows.h"
#include "windows/tracker.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::ScratchKey;

const std::wstring kAppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";

class SystemIconLookupTest : public ::testing::Test {
protected:
    // A file (or, ending in a separator, a folder) below the test's folder, made with its folders.
    std::string lay_out(const std::string& relative) {
        const std::string path = at(relative);
        const fs::path native = path_from_utf8(path);
        if (relative.ends_with('\\')) {
            fs::create_directories(native);
        } else {
            test::write_file(native, "MZ");
        }
        return path;
    }
    // The Windows path of `relative` below the test's folder, UTF-8.
    std::string at(const std::string& relative) const { return m_root + "\\" + relative; }

    void write_exe_paths(const std::string& json, int stamp_seconds) {
        const fs::path file = path_from_utf8(at("Local\\lumivane\\exe_paths.json"));
        test::write_file(file, json);
        fs::last_write_time(file, m_stamp_base + std::chrono::seconds(stamp_seconds));
    }

    test::TempDir temp;
    // Beyond ASCII, so every variable and path goes through UTF-16 and back.
    const std::string m_root = path_to_utf8(temp.path()) + "\\Prüfung Ω";
    const fs::file_time_type m_stamp_base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    ScopedEnv local{"LOCALAPPDATA", at("Local").c_str()};
    ScopedEnv roaming{"APPDATA", at("Roaming").c_str()};
    ScopedEnv program_files{"ProgramFiles", at("Program Files").c_str()};
    ScopedEnv program_files_x86{"ProgramFiles(x86)", at("Program Files (x86)").c_str()};
    ScopedEnv all_users{"ALLUSERSPROFILE", at("ProgramData").c_str()};
    const std::unique_ptr<IconLookupPlatform> platform = make_system_icon_lookup_platform();
};

TEST_F(SystemIconLookupTest, FilesOfEachSourceAreFound) {
    const std::string user_start = "Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\";
    const std::string all_start = "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\";
    const std::string vs_code = lay_out("Local\\Programs\\Microsoft VS Code\\Code.exe");
    const std::string chrome = lay_out("Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe");
    const std::string notes_dir = "Program Files\\WindowsApps\\Contoso.Notes_1.0_x64\\";
    const std::string notes_logo = lay_out(notes_dir + "Square44x44Logo.scale-200.png");
    lay_out(notes_dir + "StoreLogo.png");
    lay_out(notes_dir + "Assets\\SplashScreen.scale-200.png");
    lay_out(notes_dir + "Notes.exe");
    const std::string zoe = lay_out("Tools\\Zoë Ärger\\zoë.exe");
    const std::string notepad = lay_out(user_start + "Notepad++.lnk");
    lay_out(all_start + "Notepad++.lnk");
    const std::string git_bash = lay_out(user_start + "Tools\\Git Bash.LNK");
    const std::string zoom = lay_out(all_start + "Zoom\\Zoom Workplace.lnk");
    const std::string cafe = lay_out(user_start + "Café Zürich.lnk");
    write_exe_paths(nlohmann::ordered_json{{"Notes", at(notes_dir + "Notes.exe")}, {"Zoë", zoe}}.dump(), 100);

    const std::string windir = get_env("windir").value_or("");
    ASSERT_FALSE(windir.empty());
    WindowsIconLookup lookup(*platform);
    const struct {
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {"VS Code", vs_code}, // LOCALAPPDATA
        {"Chrome", chrome},   // ProgramFiles(x86), after a ProgramFiles that lacks it
        {"Notes", notes_logo},
        {"ZOË", zoe},
        // Wine's own Windows folder.
        {"cmd", windir + "\\System32\\cmd.exe"},
        {"Explorer", windir + "\\explorer.exe"},
        {"notepad++", notepad}, // the user's shortcut before all users'
        {"Git Bash", git_bash},
        {"Zoom", zoom},
        {"CAFÉ ZÜRICH", cafe},
        {"Nothing Here", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lookup.find_exe_path(c.name), c.expected) << c.name;
    }

    // A member that the window-state provider adds later is found once the file has changed.
    const std::string later = lay_out("Tools\\Läter\\läter.exe");
    WindowsNativeWindowStateProvider provider;
    provider.save_exe_path("Läter", later);
    EXPECT_EQ(provider.saved_paths().at("Läter"), later);
    EXPECT_EQ(lookup.find_exe_path("LÄTER"), later);
}

TEST_F(SystemIconLookupTest, FoldersListTheirEntriesInUtf8) {
    lay_out("List\\Sub Folder\\");
    lay_out("List\\Ünïcode.png");
    lay_out("List\\plain.ico");
    auto entries = platform->list_directory(at("List"));
    ASSERT_TRUE(entries.has_value());
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, "Sub Folder");
    EXPECT_TRUE((*entries)[0].is_directory);
    EXPECT_EQ((*entries)[1].name, "plain.ico");
    EXPECT_FALSE((*entries)[1].is_directory);
    EXPECT_EQ((*entries)[2].name, "Ünïcode.png");
    EXPECT_TRUE(platform->exists(at("List\\Ünïcode.png")));
    EXPECT_EQ(platform->read_file(at("List\\Ünïcode.png")), "MZ");
    EXPECT_TRUE(platform->modification_time(at("List\\Ünïcode.png")).has_value());

    EXPECT_EQ(platform->list_directory(at("Missing")), std::nullopt);
    EXPECT_EQ(platform->read_file(at("Missing\\x.exe")), std::nullopt);
    EXPECT_EQ(platform->modification_time(at("Missing\\x.exe")), std::nullopt);
    EXPECT_FALSE(platform->exists(""));
    EXPECT_EQ(platform->data_dir(), at("Local\\lumivane"));
    EXPECT_EQ(platform->environment("ProgramFiles(x86)"), at("Program Files (x86)"));
    EXPECT_EQ(platform->environment("LUMIVANE_TEST_UNSET_VARIABLE"), std::nullopt);
}

// The only test of this program that writes App Paths keys: the current user's App Paths key
// may have to be made for it, and is removed again at its end.
TEST_F(SystemIconLookupTest, AppPathsOfBothHives) {
    const std::wstring name = test::unique_key_name();
    const std::string tool = lay_out("Tools\\Ünïcode Tool\\tool.exe");
    const std::string other = lay_out("Tools\\Other\\other.exe");
    const ScratchKey user(HKEY_CURRENT_USER, kAppPaths, name + L"-user.exe");
    const ScratchKey machine(HKEY_LOCAL_MACHINE, kAppPaths, name + L"-machine");
    const ScratchKey both_user(HKEY_CURRENT_USER, kAppPaths, name + L"-both");
    const ScratchKey both_machine(HKEY_LOCAL_MACHINE, kAppPaths, name + L"-both");
    const ScratchKey quoted(HKEY_CURRENT_USER, kAppPaths, name + L"-quoted.exe");
    const ScratchKey expand(HKEY_LOCAL_MACHINE, kAppPaths, name + L"-expand.exe");
    const ScratchKey no_default(HKEY_CURRENT_USER, kAppPaths, name + L"-nodefault.exe");
    const ScratchKey number(HKEY_LOCAL_MACHINE, kAppPaths, name + L"-number.exe");
    const ScratchKey denied(HKEY_CURRENT_USER, kAppPaths, name + L"-denied");
    test::write_text(HKEY_CURRENT_USER, user.path(), L"", tool);
    test::write_text(HKEY_CURRENT_USER, user.path(), L"Path", at("Tools")); // not the default value
    test::write_text(HKEY_LOCAL_MACHINE, machine.path(), L"", other);
    test::write_text(HKEY_CURRENT_USER, both_user.path(), L"", tool);
    test::write_text(HKEY_LOCAL_MACHINE, both_machine.path(), L"", other);
    test::write_text(HKEY_CURRENT_USER, quoted.path(), L"", "\"" + tool + "\"");
    test::write_text(HKEY_LOCAL_MACHINE, expand.path(), L"", "%ProgramFiles%\\x.exe", REG_EXPAND_SZ);
    test::write_text(HKEY_CURRENT_USER, no_default.path(), L"Path", at("Tools"));
    test::write_dword(HKEY_LOCAL_MACHINE, number.path(), L"", 7);
    test::write_text(HKEY_CURRENT_USER, denied.path(), L"", tool);
    const std::string denied_shortcut =
        lay_out("Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\" + to_utf8(name) + "-denied.lnk");

    // Nobody may read the values of the "denied" key.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x1;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    HKEY handle = nullptr;
    test::check(RegOpenKeyExW(HKEY_CURRENT_USER, denied.path().c_str(), 0, WRITE_DAC, &handle), "RegOpenKeyExW");
    test::check(RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor), "RegSetKeySecurity");
    LocalFree(descriptor);
    RegCloseKey(handle);

    const std::string n = to_utf8(name);
    using Status = RegistryAnswer::Status;
    const struct {
        RegistryHive hive;
        std::string key;
        Status status;
        std::string value;
    } answers[] = {
        {RegistryHive::CurrentUser, n + "-user.exe", Status::Found, tool},
        {RegistryHive::CurrentUser, n + "-USER.EXE", Status::Found, tool},
        {RegistryHive::LocalMachine, n + "-user.exe", Status::Missing, ""},
        {RegistryHive::LocalMachine, n + "-machine", Status::Found, other},
        {RegistryHive::CurrentUser, n + "-machine", Status::Missing, ""},
        {RegistryHive::CurrentUser, n + "-both", Status::Found, tool},
        {RegistryHive::LocalMachine, n + "-both", Status::Found, other},
        {RegistryHive::CurrentUser, n + "-quoted.exe", Status::Found, "\"" + tool + "\""},
        {RegistryHive::LocalMachine, n + "-expand.exe", Status::Found, "%ProgramFiles%\\x.exe"}, // not expanded
        {RegistryHive::CurrentUser, n + "-nodefault.exe", Status::Missing, ""},
        {RegistryHive::LocalMachine, n + "-number.exe", Status::Missing, ""},
        {RegistryHive::CurrentUser, n + "-denied", Status::Error, ""},
        {RegistryHive::CurrentUser, n + "-absent.exe", Status::Missing, ""},
    };
    for (const auto& a : answers) {
        const RegistryAnswer answer = platform->app_path(a.hive, a.key);
        EXPECT_EQ(answer.status, a.status) << a.key;
        EXPECT_EQ(answer.value, a.value) << a.key;
    }

    WindowsIconLookup lookup(*platform);
    const struct {
        std::string app;
        std::optional<std::string> expected;
    } lookups[] = {
        {n + "-user", tool}, // tried with ".exe"
        {n + "-machine", other},
        {n + "-both", tool}, // the current user's first
        {n + "-quoted", std::nullopt},
        {n + "-nodefault", std::nullopt},
        {n + "-denied", denied_shortcut}, // an unreadable key ends the registry step
    };
    for (const auto& l : lookups) {
        EXPECT_EQ(lookup.find_exe_path(l.app), l.expected) << l.app;
    }

    // Readable again, so that the key can be deleted.
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    test::check(RegOpenKeyExW(HKEY_CURRENT_USER, denied.path().c_str(), 0, WRITE_DAC, &handle), "RegOpenKeyExW");
    RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    RegCloseKey(handle);
}

} // namespace
} // namespace lumivane

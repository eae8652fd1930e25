// The Run key layer on the registry itself, and the autostart on it: on a key of each test's
// own, and once on the current user's Run key, whose values are put back afterwards.

#include "windows/run_key.h"
#include "windows/startup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>

#include "utils/paths.h"
#include "windows/scratch_registry_windows.h"

namespace lumivane {
namespace {

using test::ScratchKey;

const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::wstring kCurrent = L"Lumivane";
const std::wstring kOlder = L"LumivaneDaemon";
// Blanks and letters beyond ASCII: the value goes through UTF-16 and back.
const std::string kDir = "C:\\Program Files\\Lümivane Ünïcode";
const std::string kCommand = "\"C:\\Program Files\\Lümivane Ünïcode\\lumivane-dashboard.exe\" --minimized";
const std::string kMoved = "\"D:\\Old\\lumivane-dashboard.exe\" --minimized";
const std::string kMovedDaemon = "\"D:\\Old\\lumivane.exe\"";

class RegistryRunKeyTest : public ::testing::Test {
protected:
    std::unique_ptr<RunKey> key() { return make_current_user_run_key(scratch.utf8_path()); }
    WindowsStartup startup() { return WindowsStartup(key(), kDir); }
    void put(const std::wstring& name, const std::string& data) {
        test::write_text(HKEY_CURRENT_USER, scratch.path(), name, data);
    }
    test::RawValue stored(const std::wstring& name) const {
        return test::read_raw(HKEY_CURRENT_USER, scratch.path(), name);
    }

    ScratchKey scratch{HKEY_CURRENT_USER, L"Software"};
};

TEST_F(RegistryRunKeyTest, ValuesAreWrittenAsTextAndReadBack) {
    const auto run_key = key();
    ASSERT_NE(run_key, nullptr);
    EXPECT_EQ(run_key->read("Lumivane").status, RunValue::Status::Missing);

    std::string error;
    const auto writer = run_key->open_for_writing(error);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_EQ(writer->set_text("Lumivane", kCommand), std::nullopt);
    // REG_SZ with its terminating null, as the shell reads it.
    const test::RawValue raw = stored(kCurrent);
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw.bytes.size(), (to_wide(kCommand).size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(test::text_of(raw), kCommand);

    const RunValue read = run_key->read("Lumivane");
    EXPECT_EQ(read.status, RunValue::Status::Found);
    EXPECT_EQ(read.data, kCommand);

    EXPECT_EQ(writer->remove("Lumivane"), std::nullopt);
    EXPECT_FALSE(stored(kCurrent).exists);
    EXPECT_EQ(writer->remove("Lumivane"), std::nullopt); // an absent value counts as deleted
}

TEST_F(RegistryRunKeyTest, ValuesAsOthersMayHaveStoredThem) {
    const std::wstring long_text(5000, L'x');
    const std::wstring unterminated = L"C:\\Tools\\run.exe";
    test::write_raw(HKEY_CURRENT_USER, scratch.path(), L"NoNull", REG_SZ, unterminated.data(),
                    static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)));
    test::write_raw(HKEY_CURRENT_USER, scratch.path(), L"Long", REG_SZ, long_text.c_str(),
                    static_cast<DWORD>((long_text.size() + 1) * sizeof(wchar_t)));
    test::write_text(HKEY_CURRENT_USER, scratch.path(), L"Expand", "%ProgramFiles%\\x.exe", REG_EXPAND_SZ);
    test::write_dword(HKEY_CURRENT_USER, scratch.path(), L"Number", 1);
    put(L"Empty", "");

    const struct {
        const char* name;
        RunValue::Status status;
        std::string data;
    } cases[] = {
        {"NoNull", RunValue::Status::Found, "C:\\Tools\\run.exe"},
        {"Long", RunValue::Status::Found, std::string(5000, 'x')},
        {"Expand", RunValue::Status::Found, "%ProgramFiles%\\x.exe"}, // not expanded
        {"Number", RunValue::Status::Error, ""},
        {"Empty", RunValue::Status::Found, ""},
        {"Absent", RunValue::Status::Missing, ""},
    };
    const auto run_key = key();
    for (const auto& c : cases) {
        const RunValue value = run_key->read(c.name);
        EXPECT_EQ(value.status, c.status) << c.name;
        EXPECT_EQ(value.data, c.data) << c.name;
    }
    EXPECT_EQ(run_key->read("Number").error, "the value is not text");
}

TEST(RegistryRunKeyMissing, ReadsNothingAndIsNeverCreated) {
    const std::wstring missing = L"Software\\" + test::unique_key_name();
    const auto run_key = make_current_user_run_key(to_utf8(missing));
    EXPECT_EQ(run_key->read("Lumivane").status, RunValue::Status::Missing);
    std::string error;
    EXPECT_EQ(run_key->open_for_writing(error), nullptr);
    // The system's own text, not the number.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("registry error"), std::string::npos) << error;
    EXPECT_FALSE(WindowsStartup(make_current_user_run_key(to_utf8(missing)), kDir).set_enabled(true).ok);
    EXPECT_FALSE(test::key_exists(HKEY_CURRENT_USER, missing));
}

TEST_F(RegistryRunKeyTest, AutostartOnOffBesideAnotherInstallation) {
    put(kCurrent, kMoved);
    put(kOlder, kMovedDaemon);
    EXPECT_FALSE(startup().is_enabled());

    // On: our value replaces the other installation's; the older value stays.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(startup().set_enabled(true).ok) << round;
        EXPECT_EQ(test::text_of(stored(kCurrent)), kCommand);
        EXPECT_EQ(stored(kCurrent).type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(test::text_of(stored(kOlder)), kMovedDaemon);
        EXPECT_EQ(test::value_count(HKEY_CURRENT_USER, scratch.path()), 2u);
        EXPECT_TRUE(startup().is_enabled());
    }

    // Off: both values go; switching off again finds nothing to delete.
    EXPECT_TRUE(startup().set_enabled(false).ok);
    EXPECT_EQ(test::value_count(HKEY_CURRENT_USER, scratch.path()), 0u);
    EXPECT_FALSE(startup().is_enabled());
    EXPECT_TRUE(startup().set_enabled(false).ok);
}

TEST_F(RegistryRunKeyTest, OlderValueForThisInstallationCountsWhenOursCannotBeRead) {
    test::write_dword(HKEY_CURRENT_USER, scratch.path(), kCurrent, 1);
    EXPECT_FALSE(startup().is_enabled());
    put(kOlder, "\"" + kDir + "\\lumivane.exe\"");
    EXPECT_TRUE(startup().is_enabled());
    put(kCurrent, "");
    EXPECT_TRUE(startup().is_enabled());
    EXPECT_TRUE(startup().set_enabled(false).ok);
    EXPECT_EQ(test::value_count(HKEY_CURRENT_USER, scratch.path()), 0u);
}

TEST_F(RegistryRunKeyTest, KeyThatRefusesChangesReportsWhy) {
    // Everyone may read the key but not set its values.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;0x2;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    put(kCurrent, kCommand);
    HKEY handle = nullptr;
    test::check(RegOpenKeyExW(HKEY_CURRENT_USER, scratch.path().c_str(), 0, WRITE_DAC, &handle), "RegOpenKeyExW");
    const LSTATUS secured = RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);

    const StartupChange change = startup().set_enabled(false);
    EXPECT_TRUE(startup().is_enabled());
    // Allowed again, so that the key can be deleted.
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    RegSetKeySecurity(handle, DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    RegCloseKey(handle);

    ASSERT_EQ(secured, ERROR_SUCCESS);
    EXPECT_FALSE(change.ok);
    EXPECT_NE(change.error.find("The Run key of the registry cannot be opened: "), std::string::npos) << change.error;
    EXPECT_EQ(test::text_of(stored(kCurrent)), kCommand);
}

TEST_F(RegistryRunKeyTest, KeyDeletedWhileOpenFailsEveryChange) {
    put(kCurrent, kCommand);
    std::string error;
    const auto writer = key()->open_for_writing(error);
    ASSERT_NE(writer, nullptr) << error;
    // Another program deletes the key meanwhile.
    test::check(RegDeleteTreeW(HKEY_CURRENT_USER, scratch.path().c_str()), "RegDeleteTreeW");
    RegDeleteKeyW(HKEY_CURRENT_USER, scratch.path().c_str());
    for (const auto& failed : {writer->set_text("Lumivane", kCommand), writer->remove("Lumivane")}) {
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->find("registry error"), std::string::npos) << *failed;
    }
    EXPECT_FALSE(test::key_exists(HKEY_CURRENT_USER, scratch.path()));
}

// The dashboard's own switch on the current user's Run key, the only test that uses that key;
// the values it touches are put back afterwards.
TEST(SystemAutostart, RunKeyOfTheCurrentUser) {
    const test::SavedValues saved(HKEY_CURRENT_USER, kRunKey, {kCurrent, kOlder});
    test::put_back(HKEY_CURRENT_USER, kRunKey, kCurrent, {});
    test::put_back(HKEY_CURRENT_USER, kRunKey, kOlder, {});

    const auto startup = make_windows_startup();
    ASSERT_NE(startup, nullptr);
    const std::u8string folder = executable_path().parent_path().u8string();
    const std::string dashboard = std::string(folder.begin(), folder.end()) + "\\lumivane-dashboard.exe";
    EXPECT_EQ(startup->command(), "\"" + dashboard + "\" --minimized");
    EXPECT_FALSE(is_windows_startup_enabled());

    test::write_text(HKEY_CURRENT_USER, kRunKey, kOlder, kMovedDaemon);
    EXPECT_TRUE(set_windows_startup(true).ok);
    EXPECT_EQ(test::text_of(test::read_raw(HKEY_CURRENT_USER, kRunKey, kCurrent)), startup->command());
    EXPECT_EQ(test::text_of(test::read_raw(HKEY_CURRENT_USER, kRunKey, kOlder)), kMovedDaemon);
    EXPECT_TRUE(is_windows_startup_enabled());

    EXPECT_TRUE(set_windows_startup(false).ok);
    EXPECT_FALSE(test::read_raw(HKEY_CURRENT_USER, kRunKey, kCurrent).exists);
    EXPECT_FALSE(test::read_raw(HKEY_CURRENT_USER, kRunKey, kOlder).exists);
    EXPECT_FALSE(is_windows_startup_enabled());
}

} // namespace
} // namespace lumivane

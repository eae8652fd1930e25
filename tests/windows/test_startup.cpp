#include "windows/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/platform.h"
#include "windows/fake_run_key.h"

namespace lumivane {
namespace {

using test::FakeRunKey;
using test::RegistryState;

const std::string kDir = "C:\\Program Files\\Lumivane";
const std::string kCommand = "\"C:\\Program Files\\Lumivane\\lumivane-dashboard.exe\" --minimized";

class AutostartTest : public ::testing::Test {
protected:
    WindowsStartup startup(const std::string& dir = kDir) {
        return WindowsStartup(std::make_unique<FakeRunKey>(registry), dir);
    }
    RegistryState registry;
};

TEST_F(AutostartTest, CommandQuotesTheDashboardBesideTheRunningOne) {
    EXPECT_EQ(startup().command(), kCommand);
    EXPECT_EQ(startup(kDir + "\\").command(), kCommand);
    // The folder with blanks comes back whole from the quotes.
    EXPECT_EQ(command_program(kCommand), kDir + "\\lumivane-dashboard.exe");
    EXPECT_EQ(command_program("C:\\Tools\\lumivane.exe --interval 3"), "C:\\Tools\\lumivane.exe");
    EXPECT_EQ(command_program("  \"C:\\Unclosed"), "C:\\Unclosed");
    EXPECT_EQ(command_program(""), "");
}

TEST_F(AutostartTest, OnOnlyWhileAValueStartsThisInstallation) {
    const struct {
        const char* name;
        std::optional<std::string> current, older;
        bool enabled;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false},
        {"our value", kCommand, std::nullopt, true},
        {"our value in another case and with slashes",
         "\"c:/program files/LUMIVANE/Lumivane-Dashboard.exe\" --minimized", std::nullopt, true},
        {"empty value", "", std::nullopt, false},
        {"empty value, older value for our daemon", "", "\"" + kDir + "\\lumivane.exe\"", true},
        {"only the older value, for our dashboard", std::nullopt, kCommand, true},
        {"a moved installation", "\"D:\\Old\\lumivane-dashboard.exe\" --minimized", std::nullopt, false},
        {"older value of a moved installation", std::nullopt, "D:\\Old\\lumivane.exe", false},
        {"a program beside ours that is not the dashboard", "\"" + kDir + "\\other.exe\"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        registry.values.clear();
        if (c.current) {
            registry.put(kStartupValueName, *c.current);
        }
        if (c.older) {
            registry.put(kOlderStartupValueName, *c.older);
        }
        EXPECT_EQ(startup().is_enabled(), c.enabled) << c.name;
    }
    // A value that cannot be read moves on to the next.
    registry.values.clear();
    registry.values[kStartupValueName] = {RunValue::Status::Error, {}, "the value is not text"};
    EXPECT_FALSE(startup().is_enabled());
    registry.put(kOlderStartupValueName, kCommand);
    EXPECT_TRUE(startup().is_enabled());
    // Without a key there is nothing, and without its own folder the dashboard cannot tell.
    registry.key_exists = false;
    EXPECT_FALSE(startup().is_enabled());
    registry.key_exists = true;
    registry.put(kStartupValueName, kCommand);
    EXPECT_FALSE(startup("").is_enabled());
}

TEST_F(AutostartTest, SwitchingOnWritesOurValueAndLeavesTheOlderOne) {
    registry.put(kOlderStartupValueName, "\"D:\\Old\\lumivane.exe\"");
    registry.put(kStartupValueName, "\"D:\\Old\\lumivane-dashboard.exe\" --minimized"); // a moved installation
    auto s = startup();
    EXPECT_FALSE(s.is_enabled());
    EXPECT_TRUE(s.set_enabled(true).ok);
    EXPECT_TRUE(s.set_enabled(true).ok);
    EXPECT_EQ(registry.writes, 2);
    EXPECT_EQ(registry.values.size(), 2u);
    EXPECT_EQ(registry.data(kStartupValueName), kCommand);
    EXPECT_EQ(registry.data(kOlderStartupValueName), "\"D:\\Old\\lumivane.exe\"");
    EXPECT_TRUE(s.is_enabled());
}

TEST_F(AutostartTest, SwitchingOffDeletesBothValues) {
    for (bool with_current : {true, false}) {
        registry.values.clear();
        if (with_current) {
            registry.put(kStartupValueName, kCommand);
        }
        registry.put(kOlderStartupValueName, "\"" + kDir + "\\lumivane.exe\"");
        auto s = startup();
        EXPECT_TRUE(s.is_enabled());
        EXPECT_TRUE(s.set_enabled(false).ok) << with_current; // an absent value is skipped
        EXPECT_TRUE(registry.values.empty());
        EXPECT_FALSE(s.is_enabled());
        EXPECT_TRUE(s.set_enabled(false).ok);
    }
}

TEST_F(AutostartTest, FailuresSayWhyAndChangeNothing) {
    registry.put(kStartupValueName, kCommand);

    registry.open_error = "Access is denied.";
    StartupChange change = startup().set_enabled(false);
    EXPECT_FALSE(change.ok);
    EXPECT_NE(change.error.find("Access is denied."), std::string::npos) << change.error;
    EXPECT_EQ(registry.data(kStartupValueName), kCommand);
    registry.open_error.reset();

    registry.delete_error = "Access is denied.";
    EXPECT_FALSE(startup().set_enabled(false).ok);
    EXPECT_TRUE(startup().is_enabled());
    registry.delete_error.reset();

    registry.values.clear();
    registry.write_error = "Not enough quota is available to process this command.";
    change = startup().set_enabled(true);
    EXPECT_FALSE(change.ok);
    EXPECT_NE(change.error.find("quota"), std::string::npos) << change.error;
    EXPECT_FALSE(startup().is_enabled());
    registry.write_error.reset();

    // The key is never created.
    registry.key_exists = false;
    EXPECT_FALSE(startup().set_enabled(true).ok);
    EXPECT_TRUE(registry.values.empty());
    registry.key_exists = true;
    EXPECT_FALSE(startup("").set_enabled(true).ok);
    EXPECT_TRUE(registry.values.empty());
}

// The switch itself on the registry's Run key is tested in test_run_key_windows.cpp.
TEST(SystemAutostart, OfferedOnlyWithARegistry) {
    if (test::kOnWindows) {
        EXPECT_NE(make_windows_startup(), nullptr);
        return;
    }
    EXPECT_EQ(make_windows_startup(), nullptr);
    EXPECT_FALSE(is_windows_startup_enabled());
    EXPECT_FALSE(set_windows_startup(true).ok);
}

} // namespace
} // namespace lumivane

#include "windows/tracker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "windows/win32_test_api.h"

namespace lumivane {
namespace {

using test::TestWin32Api;
using test::TestWindow;

constexpr std::uint32_t kFrameHostPid = 40;
const std::string kFrameHostPath = R"(C:\Windows\System32\ApplicationFrameHost.exe)";

class WindowsTrackerTest : public ::testing::Test {
protected:
    WindowsTrackerTest() {
        auto api = std::make_unique<TestWin32Api>();
        win = api.get();
        provider = std::make_unique<WindowsNativeWindowStateProvider>(
            std::move(api), [this] { return now; }, cache_path);
    }

    // Puts a window of a process with that executable in front (no executable: cannot be opened).
    WindowHandle focus(TestWindow window, const std::string& exe_path = {}) {
        if (!exe_path.empty()) {
            win->process_paths[window.process_id] = exe_path;
        }
        win->foreground = win->add_window(std::move(window));
        return win->foreground;
    }

    WindowStateReadResult sample() { return provider->get_window_state(); }

    void expect_state(const std::string& app, const std::string& title) {
        const WindowStateReadResult result = sample();
        ASSERT_TRUE(result.state.has_value()) << result.error.value_or("");
        EXPECT_FALSE(result.error.has_value());
        EXPECT_EQ(result.state->app, app);
        EXPECT_EQ(result.state->title, title);
        EXPECT_EQ(result.state->timestamp, "2026-03-02T09:15:00.250000Z");
    }

    void expect_error(const std::string& error) {
        const WindowStateReadResult result = sample();
        EXPECT_FALSE(result.state.has_value());
        EXPECT_EQ(result.error, error);
    }

    std::string cache() const { return test::read_file(cache_path); }

    test::TempDir dir;
    std::filesystem::path cache_path = dir / "data" / "exe_paths.json";
    DateTime now = parse_timestamp("2026-03-02T10:15:00.25+01:00").value();
    TestWin32Api* win = nullptr;
    std::unique_ptr<WindowsNativeWindowStateProvider> provider;
};

TEST(WindowsTrackerPlatformTest, WithoutWin32ItReportsTheWrongPlatform) {
    WindowsNativeWindowStateProvider provider(nullptr, system_clock());
    const WindowStateReadResult result = provider.get_window_state();
    EXPECT_FALSE(result.state.has_value());
    EXPECT_EQ(result.error, "Windows tracker can only run on Windows");
    EXPECT_EQ(WindowsNativeWindowStateProvider().idle_threshold_sec(), 300.0);
}

TEST_F(WindowsTrackerTest, IdleLimitCountsTicksModuloTwoToThe32) {
    struct Case {
        std::optional<std::uint32_t> last_input;
        std::uint32_t ticks;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {0, 299'900, std::nullopt},
        {0, 300'000, "User idle / AFK for 300.0s"},
        {1'000, 313'460, "User idle / AFK for 312.5s"},
        {0xFFFF'F000u, 1'000, std::nullopt},                         // wrapped after the last input: 5.096 s
        {0xFFFF'FFFFu - 999, 299'500, "User idle / AFK for 300.5s"}, // wrapped, and idle
        {std::nullopt, 0xFFFF'FFFFu, std::nullopt},                  // the query failed: not idle
    };
    focus({"Chrome_WidgetWin_1", "Inbox", 7}, R"(C:\Apps\chrome.exe)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        win->last_input = c.last_input;
        win->ticks = c.ticks;
        if (c.error) {
            expect_error(*c.error);
        } else {
            expect_state("chrome", "Inbox");
        }
    }
    win->fail_last_input = true;
    win->ticks = 0xFFFF'FFFFu;
    expect_state("chrome", "Inbox");
}

TEST_F(WindowsTrackerTest, NothingInFront) {
    expect_error("No active window focused");
}

TEST_F(WindowsTrackerTest, AnyErrorBecomesAWin32ErrorText) {
    win->fail_foreground = "access denied";
    expect_error("Win32 API error: access denied");
}

TEST_F(WindowsTrackerTest, DesktopClickWhileAnApplicationWindowIsOpen) {
    win->add_window({"Chrome_WidgetWin_1", "Inbox", 7});
    focus({"Progman", "Program Manager", 3}, R"(C:\Windows\explorer.exe)");
    expect_error("Transient desktop click while apps open (Progman)");
}

TEST_F(WindowsTrackerTest, EmptyDesktopSkipsWindowsThatAreNoApplication) {
    win->add_window({"Notepad", "hidden", 7, /*visible=*/false});
    win->add_window({"Notepad", "minimised", 7, true, /*iconic=*/true});
    win->add_window({"Shell_TrayWnd", "", 3});
    win->add_window({"LockScreenHost", "", 3});
    win->add_window({"WorkerW", "", 3});
    win->add_window({"Tooltip", "", 7, true, false, kWsExToolWindow});
    focus({"WorkerW", "", 3}, R"(C:\Windows\explorer.exe)");
    expect_state("Desktop", "Desktop");
    EXPECT_FALSE(std::filesystem::exists(cache_path)); // the desktop saves no path

    // A tool window that asks for a taskbar button is an application window.
    win->add_window({"Palette", "", 8, true, false, kWsExToolWindow | kWsExAppWindow});
    expect_error("Transient desktop click while apps open (WorkerW)");
}

TEST_F(WindowsTrackerTest, TaskbarAndShellPopUps) {
    const WindowHandle window = focus({"", "", 3}, R"(C:\Windows\explorer.exe)");
    for (const char* name : {"XamlExplorerHost", "Shell_TrayWnd", "Shell_SecondaryTrayWnd",
                             "Windows.UI.Core.CoreWindow", "DV2ControlHost", "MultitaskingViewFrame"}) {
        win->window(window).class_name = name;
        expect_error(std::string("Transient taskbar/shell focus: ") + name);
    }
}

TEST_F(WindowsTrackerTest, LockScreen) {
    for (const char* exe : {R"(C:\Windows\SystemApps\LockApp.exe)", R"(C:\Windows\System32\LogonUI.exe)",
                            R"(C:\Windows\System32\scrnsave.scr)"}) {
        SCOPED_TRACE(exe);
        win->process_paths[9] = exe;
        focus({"Windows.UI.Core.Frame", "", 9});
        expect_error("System locked / sleep screen");
    }
    EXPECT_FALSE(std::filesystem::exists(cache_path));
}

TEST_F(WindowsTrackerTest, FileExplorerWindowsAndOtherExplorerFocus) {
    const std::string explorer = R"(C:\Windows\explorer.exe)";
    const WindowHandle window = focus({"CabinetWClass", "", 3}, explorer);
    expect_state("File Explorer", "File Explorer");
    EXPECT_EQ(cache(), "{\n    \"File Explorer\": \"C:\\\\Windows\\\\explorer.exe\"\n}");

    win->window(window) = {"ExploreWClass", "Downloads", 3};
    expect_state("File Explorer", "Downloads");

    win->window(window) = {"#32770", "Run", 3};
    expect_error("Transient shell focus: #32770");
}

TEST_F(WindowsTrackerTest, FrameHostGivesTheHostedApplicationAndItsExecutable) {
    const std::string calculator = R"(C:\Program Files\WindowsApps\Calculator\CalculatorApp.exe)";
    win->process_paths[kFrameHostPid] = kFrameHostPath;
    win->process_paths[55] = calculator;
    const WindowHandle frame = focus({"ApplicationFrameWindow", "Calculator", kFrameHostPid});
    // The frame host's own core window does not count; the walk goes below direct children.
    win->add_window({"Windows.UI.Core.CoreWindow", "", kFrameHostPid}, frame);
    const WindowHandle inner = win->add_window({"ApplicationFrameInputSinkWindow", "", kFrameHostPid}, frame);
    win->add_window({"Windows.UI.Core.CoreWindow", "Calculator", 55}, inner);

    expect_state("CalculatorApp", "Calculator");
    EXPECT_EQ(provider->saved_paths().at("CalculatorApp"), calculator);
    EXPECT_EQ(provider->saved_paths().count("ApplicationFrameHost"), 0u);
}

TEST_F(WindowsTrackerTest, FrameHostFallsBackToTheDirectChildFoundByClass) {
    struct Walkless : TestWin32Api {
        void enum_child_windows(WindowHandle, const std::function<bool(WindowHandle)>&) override {}
    };
    auto api = std::make_unique<Walkless>();
    api->process_paths[kFrameHostPid] = kFrameHostPath;
    api->process_paths[56] = R"(C:\Apps\PhotosApp.exe)";
    api->foreground = api->add_window({"ApplicationFrameWindow", "Photos", kFrameHostPid});
    api->add_window({"Windows.UI.Core.CoreWindow", "", 56}, api->foreground);
    WindowsNativeWindowStateProvider walkless(
        std::move(api), [this] { return now; }, cache_path);
    EXPECT_EQ(walkless.get_window_state().state->app, "PhotosApp");
}

TEST_F(WindowsTrackerTest, FrameHostWithoutHostedProcessIsNamedByItsTitle) {
    struct Case {
        const char* title;
        const char* app;
    };
    const Case cases[] = {
        {"Settings", "Settings"},
        {"OneNote for Windows 10 - Settings", "OneNote"},
        {"WhatsApp", "WhatsApp"},
        {"Calculator", "Calculator"},
        {"Photos - IMG_0001.jpg", "Photos"},
        {"Alarms & Clock", "Clock"},
        {"Alarm", "Clock"},
        {"Weather", "Weather"},
        {"Mail - Inbox", "Mail"},
        {"CALENDAR", "Mail"},
        {"Xbox", "ApplicationFrameHost"},
    };
    win->process_paths[kFrameHostPid] = kFrameHostPath;
    win->process_paths[57] = kFrameHostPath; // a hosted window of the frame host's own image does not count
    const WindowHandle frame = focus({"ApplicationFrameWindow", "", kFrameHostPid});
    win->add_window({"Windows.UI.Core.CoreWindow", "", 0}, frame); // no process: skipped
    win->add_window({"Windows.UI.Core.CoreWindow", "", 57}, frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        win->window(frame).title = c.title;
        expect_state(c.app, c.title);
        EXPECT_EQ(provider->saved_paths().at(c.app), kFrameHostPath);
    }
}

TEST_F(WindowsTrackerTest, ElevatedProcessGivesUnknownAndLeavesTheCacheAlone) {
    focus({"TaskManagerWindow", "Task Manager", 66});
    expect_state("Unknown", "Task Manager");
    EXPECT_FALSE(std::filesystem::exists(cache_path));
    EXPECT_TRUE(provider->saved_paths().empty());
}

TEST_F(WindowsTrackerTest, DashboardWindowsOfTheHostCountAsLumivane) {
    struct Case {
        const char* exe;
        const char* title;
        const char* app;
    };
    const Case cases[] = {
        {R"(C:\dev\build\bin\lumivane-dashboard.exe)", "Lumivane", "Lumivane"},
        {R"(C:\dev\build\bin\Lumivane-Dashboard.exe)", "Add Excluded Application", "Lumivane"},
        {R"(C:\dev\build\bin\lumivane-dashboard.exe)", "Service Status", "Lumivane"},
        {R"(C:\dev\build\bin\lumivane-dashboard.exe)", "Open File", "lumivane-dashboard"},
        {R"(C:\Apps\notepad.exe)", "lumivane notes.txt - Notepad", "notepad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        win->process_paths[70] = c.exe;
        focus({"Qt662QWindowIcon", c.title, 70});
        expect_state(c.app, c.title);
        EXPECT_EQ(provider->saved_paths().at(c.app), c.exe);
    }
}

TEST_F(WindowsTrackerTest, CacheIsWrittenOnlyWhenAnEntryChanges) {
    const WindowHandle window = focus({"Chrome_WidgetWin_1", "Inbox", 7}, R"(C:\Apps\Code.exe)");
    expect_state("Code", "Inbox");
    ASSERT_TRUE(std::filesystem::exists(cache_path)); // the data folder was made for it

    // The same application again must not write: a removed file stays removed.
    std::filesystem::remove(cache_path);
    win->window(window).title = "Other file";
    expect_state("Code", "Other file");
    EXPECT_FALSE(std::filesystem::exists(cache_path));

    // A changed path for a known name rewrites the file.
    win->process_paths[7] = R"(D:\Code\Code.exe)";
    expect_state("Code", "Other file");
    EXPECT_EQ(cache(), "{\n    \"Code\": \"D:\\\\Code\\\\Code.exe\"\n}");
}

TEST_F(WindowsTrackerTest, RefusedCacheWriteIsTriedAgainAtTheNextSample) {
    // A folder in the file's place: the new file cannot be renamed over it.
    std::filesystem::create_directories(cache_path);
    const WindowHandle window = focus({"Chrome_WidgetWin_1", "Inbox", 7}, R"(C:\Apps\Code.exe)");
    expect_state("Code", "Inbox");
    EXPECT_TRUE(std::filesystem::is_directory(cache_path));
    EXPECT_EQ(provider->saved_paths().count("Code"), 0u);

    std::filesystem::remove(cache_path);
    win->window(window).title = "Other file";
    expect_state("Code", "Other file");
    EXPECT_EQ(cache(), "{\n    \"Code\": \"C:\\\\Apps\\\\Code.exe\"\n}");
    EXPECT_EQ(provider->saved_paths().at("Code"), R"(C:\Apps\Code.exe)");

    // Once written, the pair is known and the file left alone.
    std::filesystem::remove(cache_path);
    expect_state("Code", "Other file");
    EXPECT_FALSE(std::filesystem::exists(cache_path));
}

#ifdef _WIN32
TEST_F(WindowsTrackerTest, CacheHeldOpenByAReaderIsWrittenOnceItIsClosed) {
    // The dashboard reading the file keeps it from being replaced until it closes it.
    test::write_file(cache_path, R"({"Other": "C:\\o.exe"})");
    focus({"Chrome_WidgetWin_1", "Inbox", 7}, R"(C:\Apps\Code.exe)");
    {
        std::ifstream reader(cache_path, std::ios::binary);
        ASSERT_TRUE(reader.is_open());
        expect_state("Code", "Inbox");
        EXPECT_EQ(provider->saved_paths().count("Code"), 0u);
    }
    EXPECT_EQ(cache(), R"({"Other": "C:\\o.exe"})");
    expect_state("Code", "Inbox");
    EXPECT_EQ(cache(), "{\n    \"Other\": \"C:\\\\o.exe\",\n    \"Code\": \"C:\\\\Apps\\\\Code.exe\"\n}");
}
#endif

TEST_F(WindowsTrackerTest, CacheKeepsMemberOrderAndEscapesNonAscii) {
    test::write_file(cache_path, R"({"Zed": "C:\\z.exe", "Alpha": "C:\\a.exe", "Café": "C:\\old.exe"})");
    provider->save_exe_path("Café", "C:\\café.exe");
    provider->save_exe_path("Beta", "C:\\b.exe");
    EXPECT_EQ(cache(), "{\n"
                       "    \"Zed\": \"C:\\\\z.exe\",\n"
                       "    \"Alpha\": \"C:\\\\a.exe\",\n"
                       "    \"Caf\\u00e9\": \"C:\\\\caf\\u00e9.exe\",\n"
                       "    \"Beta\": \"C:\\\\b.exe\"\n"
                       "}");
    // Members read from the file are known from then on.
    EXPECT_EQ(provider->saved_paths().at("Zed"), "C:\\z.exe");
}

TEST_F(WindowsTrackerTest, CacheThatHoldsThePairAlreadyIsNotRewritten) {
    const std::string compact = R"({"Code":"C:\\Code.exe","Other":"C:\\o.exe"})";
    test::write_file(cache_path, compact);
    provider->save_exe_path("Code", "C:\\Code.exe");
    EXPECT_EQ(cache(), compact);
    EXPECT_EQ(provider->saved_paths().at("Other"), "C:\\o.exe");
}

TEST_F(WindowsTrackerTest, BrokenCacheIsReplacedAndAForeignTopLevelLeftAlone) {
    test::write_file(cache_path, "{\"Code\": \"C:\\\\Co");
    provider->save_exe_path("Code", "C:\\Code.exe");
    EXPECT_EQ(cache(), "{\n    \"Code\": \"C:\\\\Code.exe\"\n}");

    test::write_file(cache_path, "[1, 2]");
    provider->save_exe_path("Other", "C:\\o.exe");
    EXPECT_EQ(cache(), "[1, 2]");
    EXPECT_EQ(provider->saved_paths().at("Other"), "C:\\o.exe"); // remembered, so not tried again
}

TEST_F(WindowsTrackerTest, DeeplyNestedCacheCountsAsBroken) {
    // Written back whole, such a member would recurse once per level and overflow the stack.
    const std::size_t depth = 100'000;
    test::write_file(cache_path, "{\"Zed\": " + std::string(depth, '[') + std::string(depth, ']') + "}");
    provider->save_exe_path("Beta", "C:\\b.exe");
    EXPECT_EQ(cache(), "{\n    \"Beta\": \"C:\\\\b.exe\"\n}");
}

TEST(WindowsTrackerDefaultsTest, CacheLivesInTheDataFolderAndTheFolderIsMade) {
    test::TempDir dir;
    const test::ScopedDataHome data_home(dir / "share");
    WindowsNativeWindowStateProvider provider;
    provider.save_exe_path("Code", "C:\\Code.exe");
    EXPECT_EQ(test::read_file(dir / "share" / "lumivane" / "exe_paths.json"), "{\n    \"Code\": \"C:\\\\Code.exe\"\n}");
}

TEST(ExecutableStemTest, FileNameWithoutTheLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\Windows\explorer.exe)", "explorer"}, {"C:/Apps/my.tool.exe", "my.tool"},
        {R"(C:\Apps\.hidden)", ".hidden"},          {R"(C:\Apps\noext)", "noext"},
        {R"(\\?\C:\Apps\Code.EXE)", "Code"},        {R"(C:\Apps\)", ""},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(detail::executable_stem(path), stem) << path;
    }
}

} // namespace
} // namespace lumivane

/*
 * Runs SettingsManager against a real settings.json in a temporary folder: loading, the exact
 * saved text, failed saves, exclusion matching and pauses. The manager answers from values in
 * memory; is_tracking_paused first looks whether the file's modification time changed, while get
 * does not touch the file. Tests therefore play another program with write_settings, call
 * is_tracking_paused to have the change taken in, and then read values with get. Time stands still
 * until a test moves m_now.
 */
#include "utils/settings.h"

#include "support/temp_dir.h"
#include "support/unprivileged_files.h"
#include "utils/app_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Names without the machine's desktop entries, so results don't depend on what is installed.
std::string plain_name(std::string_view app, std::string_view title) {
    // Static, so the empty index is built once and serves later calls too.
    static const DesktopIndex none;
    return normalize_app_name(app, title, none);
}

// No offset is given, which makes this UTC: a pause of 30 minutes from 10:00 is saved as 10:30
// with "+00:00".
DateTime at(int hour, int minute, int second, int micros = 0) {
    return *DateTime::from_civil({2026, 3, 1, hour, minute, second, micros});
}

// GoogleTest builds a new fixture for every test, so none sees the file, the clock or the write
// count of another.
class SettingsTest : public ::testing::Test {
protected:
    // The clock reads m_now at each call, so a test can move time on after the manager is built.
    // It holds this, so the manager must not outlive the fixture. The path is taken when make
    // runs; a test that wants another one changes m_path first.
    SettingsManager make() {
        return SettingsManager(
            m_path, [this] { return m_now; }, plain_name);
    }
    // Writes the file and moves its modification time on, so the next load sees a change.
    void write_settings(std::string_view content) {
        write_file(m_path, content);
        // Two quick writes stamped by the system could share one time, and the second would then
        // go unread.
        m_mtime_step += std::chrono::seconds(1);
        // Must come after the write, which sets the modification time itself.
        fs::last_write_time(m_path, m_mtime_base + m_mtime_step);
    }

    // Declared before m_path, whose initialiser uses it: members are initialised in the order of
    // declaration.
    TempDir m_dir;
    fs::path m_path = m_dir / "settings.json";
    DateTime m_now = at(10, 0, 0);
    // A day before now, and a second on per write.
    const fs::file_time_type m_mtime_base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::file_time_type::duration m_mtime_step{};
};

// Compared byte for byte, so the order of the keys, the indent of four spaces and the lack of a
// final line break all count.
const char* const kDefaultFile = R"({
    "start_minimized": false,
    "desktop_notifications": true,
    "minimize_to_tray": true,
    "tracking_interval_seconds": 3,
    "excluded_applications": [],
    "paused_until": null,
    "enable_debug_logging": false,
    "show_dev_info": false,
    "auto_backup_daily": false
})";

TEST_F(SettingsTest, SavesTheWholeRecordInItsExactFormat) {
    // Neither folder exists, so save has to create both. Set before make, which takes the path.
    m_path = m_dir / "nested" / "folder" / "settings.json";
    SettingsManager manager = make();
    // Building a manager writes nothing; without a file it works from the defaults.
    EXPECT_FALSE(fs::exists(m_path));
    manager.save();
    EXPECT_EQ(read_file(m_path), kDefaultFile);

    // A quarter of a second, to show that the saved pause keeps microseconds. A time on the full
    // second is saved without a fraction.
    m_now = at(10, 0, 0, 250000);
    manager.add_excluded_application("Caf\u00e9 \xF0\x9F\x98\x80");
    manager.add_excluded_application("Slack");
    manager.pause_tracking(30);
    EXPECT_EQ(read_file(m_path), R"({
    "start_minimized": false,
    "desktop_notifications": true,
    "minimize_to_tray": true,
    "tracking_interval_seconds": 3,
    "excluded_applications": [
        "Caf\u00e9 \ud83d\ude00",
        "Slack"
    ],
    "paused_until": "2026-03-01T10:30:00.250000+00:00",
    "enable_debug_logging": false,
    "show_dev_info": false,
    "auto_backup_daily": false
})");
    // Written through a temporary file that is renamed over the old one.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_path.parent_path())) {
        ++files;
    }
    // Only settings.json is left; a temporary file still lying there would make it two.
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsTest, LoadTakesOnlyValuesOfTheRightType) {
    // The type decides, not whether a value could be converted: 5.0 and "5" are refused for the
    // interval and leave its default of 3. Some values that look odd are taken: true for the
    // interval, null for a flag and a number for paused_until. A list may hold mixed elements, but
    // null is no list. Of a repeated key the last value counts.
    const struct {
        const char* file;
        const char* key;
        SettingsValue expected;
    } cases[] = {
        {R"({"tracking_interval_seconds": 5.0})", "tracking_interval_seconds", 3},
        {R"({"tracking_interval_seconds": "5"})", "tracking_interval_seconds", 3},
        {R"({"tracking_interval_seconds": true})", "tracking_interval_seconds", true},
        {R"({"tracking_interval_seconds": 7})", "tracking_interval_seconds", 7},
        {R"({"start_minimized": 1})", "start_minimized", false},
        {R"({"start_minimized": null})", "start_minimized", nullptr},
        {R"({"start_minimized": true})", "start_minimized", true},
        {R"({"excluded_applications": null})", "excluded_applications", SettingsValue::array()},
        {R"({"excluded_applications": "Slack"})", "excluded_applications", SettingsValue::array()},
        {R"({"excluded_applications": [1, "Slack"]})", "excluded_applications", SettingsValue::parse(R"([1,"Slack"])")},
        {R"({"paused_until": 5})", "paused_until", 5},
        {R"({"show_dev_info": false, "show_dev_info": true})", "show_dev_info", true},
        {R"({"unknown": true, "auto_backup_daily": true})", "auto_backup_daily", true},
    };
    for (const auto& c : cases) {
        write_settings(c.file);
        // A new manager per case, so that a refused value shows the default and not what an
        // earlier case left.
        SettingsManager manager = make();
        EXPECT_EQ(manager.get(c.key), c.expected) << c.file;
    }
}

TEST_F(SettingsTest, PartialFileKeepsDefaultsAndNextSaveWritesAllKeys) {
    write_settings(R"({"paused_until": "indefinite"})");
    SettingsManager manager = make();
    EXPECT_TRUE(manager.is_tracking_paused());
    const SettingsConfig defaults;
    // The file sets only paused_until, so the other keys must still equal a freshly built record.
    for (std::string_view key : SettingsConfig::KEYS) {
        if (key != "paused_until") {
            EXPECT_EQ(manager.get(key), *defaults.field(key)) << key;
        }
    }
    manager.save();
    // The file held one key before; a save writes the full record of nine.
    EXPECT_EQ(SettingsValue::parse(read_file(m_path)).size(), 9u);
}

TEST_F(SettingsTest, BadFilesLeaveTheValuesInMemory) {
    // Memory holds true here while the bad files that set start_minimized say false, so taking
    // over even part of one would show.
    write_settings(R"({"start_minimized": true, "excluded_applications": ["Slack"]})");
    SettingsManager manager = make();
    // 100,000 nested arrays are valid JSON, but a reader that calls itself for every level could
    // run out of stack on them.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // In order: empty, cut off, a byte that is not UTF-8, a byte order mark, an array and a string
    // in place of the object, NaN, and nesting that is too deep.
    const std::string bad_files[] = {
        "",
        "{\"start_minimized\": false",
        "{\"start_minimized\": false, \"excluded_applications\": [\"\xff\"]}",
        "\xEF\xBB\xBF{\"start_minimized\": false}",
        "[{\"start_minimized\": false}]",
        "\"start_minimized\"",
        "{\"start_minimized\": false, \"paused_until\": NaN}",
        "{\"start_minimized\": false, \"paused_until\": " + deep + "}",
    };
    for (const auto& content : bad_files) {
        write_settings(content);
        // This call makes the manager look at the new file; the get that follows reads memory only
        // and would prove nothing without it.
        EXPECT_FALSE(manager.is_tracking_paused());
        EXPECT_EQ(manager.get("start_minimized"), true) << content.substr(0, 60);
        EXPECT_TRUE(manager.is_application_excluded("slack"));
    }
    // A folder where the file should be cannot be read either.
    fs::remove(m_path);
    // The name has to be free before a folder can take it, hence the removal above.
    fs::create_directory(m_path);
    EXPECT_FALSE(manager.is_tracking_paused());
    EXPECT_EQ(manager.get("start_minimized"), true);
    manager.set("show_dev_info", true); // cannot be written; stays in memory
    EXPECT_EQ(manager.get("show_dev_info"), true);
}

#ifdef __linux__
// Every change says whether the file holds it; a caller can then put the value in memory
// back to what the file holds.
TEST_F(SettingsTest, ChangesReportAFolderThatCannotBeWritten) {
    if (test::kOnWindows) {
        GTEST_SKIP() << "a folder's read-only attribute does not stop writing into it on Windows";
    }
    write_settings(R"({"excluded_applications": ["Zoom"]})");
    SettingsManager manager = make();
    // An own copy taken before any change; undo_change needs the earlier value, which memory no
    // longer holds after a failed save.
    const SettingsValue stored = manager.get_excluded_applications();
    // Without write permission on the folder no temporary file can be created in it and none
    // renamed, though the settings file can still be read.
    fs::permissions(m_dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    {
        // Permission bits don't hold back root on Linux, so the refusals are checked within this
        // object's scope. The braces end it before the folder is opened again.
        test::UnprivilegedFiles unprivileged;
        EXPECT_FALSE(manager.add_excluded_application("Slack"));
        // The error text names the file, so a caller can show it as it is.
        EXPECT_NE(manager.last_save_error().find(m_path.string()), std::string::npos) << manager.last_save_error();
        EXPECT_TRUE(manager.is_application_excluded("slack")); // memory keeps the change...
        manager.undo_change("excluded_applications", stored);
        EXPECT_FALSE(manager.is_application_excluded("slack")); // ...until the caller puts it back
        EXPECT_TRUE(manager.is_application_excluded("zoom"));

        EXPECT_FALSE(manager.remove_excluded_application("Zoom"));
        // Puts Zoom back in memory, which the call for "zoom" further down relies on to find
        // nothing to add.
        manager.undo_change("excluded_applications", stored);
        EXPECT_FALSE(manager.set("start_minimized", true));
        EXPECT_FALSE(manager.pause_tracking(15));
        EXPECT_FALSE(manager.resume_tracking());
        // False also answers a key that does not exist, not only a failed write.
        EXPECT_FALSE(manager.set("no_such_key", true));
        // Nothing to write is no failure.
        EXPECT_TRUE(manager.add_excluded_application("  "));
        EXPECT_TRUE(manager.add_excluded_application("zoom"));
    }
    fs::permissions(m_dir.path(), fs::perms::owner_all);
    // The failed saves left the old file whole.
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["excluded_applications"], stored);
    EXPECT_TRUE(manager.set("start_minimized", true));
    // A save that works clears the text of the earlier failure.
    EXPECT_EQ(manager.last_save_error(), "");
}
#endif

TEST_F(SettingsTest, FifoInPlaceOfTheFileIsNotWaitedFor) {
    if (test::kOnWindows) {
        GTEST_SKIP() << "Windows has no FIFOs in folders";
    }
    write_settings(R"({"start_minimized": true})");
    SettingsManager manager = make();
    fs::remove(m_path);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain
    // open would hang the test here.
    ASSERT_TRUE(test::make_fifo(m_path));
    manager.load(true); // returns at once: nobody will ever write into it
    EXPECT_FALSE(manager.is_tracking_paused());
    // The FIFO yields no settings, and the value loaded before stays.
    EXPECT_EQ(manager.get("start_minimized"), true);
}

TEST_F(SettingsTest, PauseRunningOutNeverReplacesAFileThatDoesNotParse) {
    // Ends five seconds after the fixture's clock, so the manager starts out paused.
    write_settings(R"({"paused_until": "2026-03-01T10:00:05+00:00"})");
    SettingsManager manager = make();
    EXPECT_TRUE(manager.is_tracking_paused());
    // The user is half-way through editing the file when the pause runs out.
    const std::string editing = R"({"paused_until": null, "excluded_applications": ["Sla)";
    write_settings(editing);
    // Exactly the end of the pause, which already counts as over.
    m_now = at(10, 0, 5);
    EXPECT_FALSE(manager.is_tracking_paused());
    EXPECT_EQ(manager.get_pause_remaining_seconds(), std::nullopt);
    // Clearing the pause would save the full record from memory and wipe out the half-typed list,
    // so the file is left alone.
    EXPECT_EQ(read_file(m_path), editing);

    // Readable again, and still holding the pause that ran out: now it is cleared in the file.
    write_settings(R"({"paused_until": "2026-03-01T10:00:05+00:00", "show_dev_info": true})");
    EXPECT_FALSE(manager.is_tracking_paused());
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["paused_until"], nullptr);
    // The changed file was loaded before the pause was cleared, so the save carries this new value
    // along.
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["show_dev_info"], true);

    // A change the user makes is written even over a file that does not parse.
    write_settings(editing);
    EXPECT_FALSE(manager.is_tracking_paused());
    // Unlike a pause running out, this is an explicit change, and it replaces the broken text.
    manager.pause_tracking();
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["paused_until"], "indefinite");
}

TEST_F(SettingsTest, ReadsAgainOnlyWhenTheModificationTimeChanged) {
    write_settings(R"({"paused_until": null})");
    SettingsManager manager = make();
    const auto mtime = fs::last_write_time(m_path);
    write_file(m_path, R"({"paused_until": "indefinite"})");
    // Puts the old time back, so the changed content has nothing to give it away.
    fs::last_write_time(m_path, mtime);
    EXPECT_FALSE(manager.is_tracking_paused());

    fs::last_write_time(m_path, mtime + std::chrono::seconds(5));
    EXPECT_EQ(manager.get("paused_until"), nullptr); // get does not read the file
    EXPECT_TRUE(manager.is_tracking_paused());
    EXPECT_EQ(manager.get("paused_until"), "indefinite");

    // Its own writes are not read back as changes from elsewhere.
    manager.resume_tracking();
    EXPECT_FALSE(manager.is_tracking_paused());
}

TEST_F(SettingsTest, ExtractsTokens) {
    SettingsManager manager = make();
    const auto tokens = manager.extract_tokens(std::string_view("Google-Chrome.exe"));
    // The ".exe" ending is dropped and case folded; then the name counts whole, without its
    // hyphen, and as its two parts. Compared as sets, since the order of tokens is free.
    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()),
              (std::set<std::string>{"google-chrome", "googlechrome", "chrome", "google"}));
    // A value that is not a string gives no tokens, and neither does a name with nothing left
    // after trimming and cutting ".EXE".
    EXPECT_TRUE(manager.extract_tokens(SettingsValue(1)).empty());
    EXPECT_TRUE(manager.extract_tokens(std::string_view("  .EXE ")).empty());
}

TEST_F(SettingsTest, ExclusionMatching) {
    const struct {
        // Spliced into the file as JSON. Elements that are not strings never match, not even 1
        // against an application called "1".
        const char* entries;
        // Matched by parts and ignoring case: "Slack" finds "com.slack.Slack", and "arc" finds
        // "archive-manager" by its start. A two-letter entry has to be the whole name, so "ab"
        // misses "abc". Full case folding turns "ß" into "ss", which is how "STRASSE" finds
        // "Straße". An empty name is never excluded, whatever the title says.
        const char* app;
        // For a browser the entry may stand anywhere in the title. For another application it must
        // be the whole trimmed title or its last part after a spaced separator: "Tips - YouTube"
        // counts, "Tips -YouTube" and "youtube tips" do not.
        const char* title;
        bool excluded;
    } cases[] = {
        {R"(["Slack"])", "com.slack.Slack", "", true},
        {R"(["Slack"])", "gedit", "notes - slack", true},
        {R"(["Slack"])", "gedit", "slack notes", false},
        {R"(["YouTube"])", "firefox", "Watching YOUTUBE now", true},
        {R"(["YouTube"])", "org.mozilla.firefox", "Some video", false},
        {R"(["YouTube"])", "gedit", "youtube tips", false},
        {R"(["YouTube"])", "gedit", "Tips - YouTube", true},
        {R"(["YouTube"])", "gedit", "Tips \u2014 YouTube", true},
        {R"(["YouTube"])", "gedit", "Tips | YouTube", true},
        {R"(["YouTube"])", "gedit", "  YouTube ", true},
        {R"(["YouTube"])", "gedit", "Tips -YouTube", false},
        {R"(["arc"])", "archive-manager", "", true},
        {R"(["ab"])", "abc", "", false},
        {R"(["ab"])", "AB", "", true},
        {R"(["Code.exe"])", "code", "", true},
        {R"(["VS Code"])", "Code.exe", "", true},
        {R"(["STRASSE"])", "Straße", "", true},
        {R"(["github"])", "chrome", "GitHub - Pull requests", true},
        {R"(["github"])", "gedit", "GitHub - Pull requests", false},
        {R"([1, "Slack"])", "1", "", false},
        {R"([1, "Slack"])", "slack", "", true},
        {R"([])", "slack", "slack", false},
        {R"(["Slack"])", "", "slack", false},
    };
    for (const auto& c : cases) {
        write_settings(std::string(R"({"excluded_applications": )") + c.entries + "}");
        SettingsManager manager = make();
        EXPECT_EQ(manager.is_application_excluded(c.app, c.title), c.excluded)
            << c.entries << " / " << c.app << " / " << c.title;
        // A title that cannot take part leaves the answer of the application alone.
        if (!manager.title_can_exclude(c.title)) {
            EXPECT_EQ(manager.is_application_excluded(c.app, c.title), manager.is_application_excluded(c.app, ""))
                << c.entries << " / " << c.app << " / " << c.title;
        }
    }
}

TEST_F(SettingsTest, AddAndRemoveCompareTrimmedAndCaseFolded) {
    // Holds the same name twice with different case and spacing, and a number that must survive
    // the edits.
    const std::string original = R"({"excluded_applications": ["Slack", " slack", "Zoom", 1]})";
    write_settings(original);
    SettingsManager manager = make();

    // Already listed under another spelling, or blank: none of these three calls changes the list.
    // A save would show, as it writes nine keys over several lines.
    manager.add_excluded_application("  SLACK ");
    manager.add_excluded_application("   ");
    manager.remove_excluded_application(" ");
    EXPECT_EQ(read_file(m_path), original); // nothing written

    manager.add_excluded_application("  Discord ");
    manager.remove_excluded_application("SLACK");
    // One removal takes out both "Slack" and " slack". The new entry is stored trimmed, with its
    // own case, at the end.
    EXPECT_EQ(manager.get_excluded_applications(), SettingsValue::parse(R"(["Zoom", 1, "Discord"])"));
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["excluded_applications"], manager.get_excluded_applications());
    EXPECT_FALSE(manager.is_application_excluded("slack"));
    EXPECT_TRUE(manager.is_application_excluded("discord"));
}

TEST_F(SettingsTest, SetStoresKnownKeysOnly) {
    SettingsManager manager = make();
    manager.set("no_such_key", true);
    // A refused key causes no save, so the file is not even created.
    EXPECT_FALSE(fs::exists(m_path));
    EXPECT_EQ(manager.get("no_such_key"), nullptr);
    manager.set("excluded_applications", SettingsValue::parse(R"(["Slack"])"));
    EXPECT_TRUE(manager.is_application_excluded("slack"));
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["excluded_applications"][0], "Slack");
}

TEST_F(SettingsTest, PauseUntilResumed) {
    SettingsManager manager = make();
    // No number, zero, a negative one and infinity all mean a pause without an end.
    for (std::optional<double> minutes : {std::optional<double>(), std::optional<double>(0.0),
                                          std::optional<double>(-5.0), std::optional<double>(INFINITY)}) {
        // Ends the pause of the previous round, which would otherwise let the checks below pass by
        // themselves.
        manager.resume_tracking();
        EXPECT_FALSE(manager.is_tracking_paused());
        manager.pause_tracking(minutes);
        EXPECT_EQ(manager.get("paused_until"), "indefinite");
        EXPECT_TRUE(manager.is_tracking_paused());
        // Infinity stands for a pause without an end, nullopt for no pause.
        EXPECT_EQ(manager.get_pause_remaining_seconds(), std::numeric_limits<double>::infinity());
    }
    manager.resume_tracking();
    EXPECT_EQ(manager.get_pause_remaining_seconds(), std::nullopt);
}

TEST_F(SettingsTest, TimedPauseRunsOutAndIsCleared) {
    SettingsManager manager = make();
    manager.pause_tracking(30);
    EXPECT_EQ(manager.get("paused_until"), "2026-03-01T10:30:00+00:00");
    // 30 minutes of 60 s, with the clock not moved since the pause began.
    EXPECT_DOUBLE_EQ(*manager.get_pause_remaining_seconds(), 1800.0);

    m_now = at(10, 29, 59, 500000);
    // From 10:29:59.5 to 10:30:00.
    EXPECT_DOUBLE_EQ(*manager.get_pause_remaining_seconds(), 0.5);
    m_now = at(10, 30, 0);
    EXPECT_FALSE(manager.is_tracking_paused());
    // Asking whether tracking is paused also cleared the expired pause in the file.
    EXPECT_EQ(SettingsValue::parse(read_file(m_path))["paused_until"], nullptr);

    // Another process's pause, written without an offset, reads as UTC.
    write_settings(R"({"paused_until": "2026-03-01T10:30:01"})");
    EXPECT_TRUE(manager.is_tracking_paused());
    EXPECT_NEAR(*manager.get_pause_remaining_seconds(), 1.0, 1e-9);
}

TEST_F(SettingsTest, PauseValuesThatAreNotTimes) {
    const struct {
        const char* value;
        // Whether the value is replaced by null in the file. False, 0, "" and [] already read as
        // no pause and are left as they are; 5, "soon", true and [1] look like a pause but give no
        // time, so they are cleared.
        bool rewritten;
    } cases[] = {
        {"false", false}, {"0", false},       {"\"\"", false}, {"[]", false},
        {"5", true},      {"\"soon\"", true}, {"true", true},  {"[1]", true},
    };
    for (const auto& c : cases) {
        const std::string content = std::string(R"({"paused_until": )") + c.value + "}";
        write_settings(content);
        SettingsManager manager = make();
        EXPECT_FALSE(manager.is_tracking_paused()) << c.value;
        if (c.rewritten) {
            EXPECT_EQ(SettingsValue::parse(read_file(m_path))["paused_until"], nullptr) << c.value;
            EXPECT_EQ(manager.get_pause_remaining_seconds(), std::nullopt);
        } else {
            // Compares the whole text, since any save would have added the other keys.
            EXPECT_EQ(read_file(m_path), content) << c.value;
        }
    }
}

TEST(SettingsManagerInstance, OneManagerOnTheDefaultPath) {
    TempDir dir;
    test::ScopedDataHome data_home(dir.path());
    // The data home is replaced before this first call, because the path checked below has to lie
    // under the temporary folder.
    SettingsManager& manager = settings_manager();
    EXPECT_EQ(&manager, &settings_manager());
    EXPECT_EQ(manager.path(), dir / "lumivane" / "settings.json");
}

} // namespace
} // namespace lumivane

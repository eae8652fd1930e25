/*
 * Checks how a raw application id and window title become a display name. Names come from a
 * built-in table, from an index of desktop entry files, or from title-casing the id when neither
 * knows it. Most tests hand normalize_app_name or find_desktop_name an explicit index, either
 * empty or built from two fixture folders, so the desktop entries installed on the machine don't
 * affect those results. The last test covers the one index shared by the process.
 */
#include "utils/app_names.h"

#include "support/temp_dir.h"
#include "utils/unicode.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace lumivane {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(LUMIVANE_TEST_DATA_DIR) / "desktop_entries";

// The order of the folders matters: an id present in both takes its entry from "second".
DesktopIndex fixture_index() {
    return build_desktop_index({kFixtures / "first", kFixtures / "second"});
}

TEST(AppNameMap, HoldsEachCaseFoldedKeyOnce) {
    std::set<std::string_view> keys;
    for (const auto& [key, name] : detail::APP_NAME_MAP) {
        // insert reports false for a key already in the set, so a duplicate row fails here and
        // names its key.
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_FALSE(name.empty());
    }
    // The count is exact, so adding or removing a table row means changing this number too.
    EXPECT_EQ(keys.size(), 89u);
}

struct NameCase {
    const char* app;
    const char* title;
    const char* expected;
};

// Table names win over the spelling of the id. Otherwise the id is title-cased: "my-cool_app"
// turns its separators into blanks, and a letter after a digit or apostrophe starts a new capital,
// as in "Foo2Bar" and "It'S". Blank input gives "Unknown", while ".." comes back as it is. The
// title counts for some hosts only when it is recognised: "Settings" replaces
// ApplicationFrameHost.exe, "Xbox" does not.
TEST(NormalizeAppName, WithoutDesktopEntries) {
    const NameCase cases[] = {
        {"Code.exe", "", "VS Code"},
        {"FIREFOX.EXE", "", "Firefox"},
        {"  firefox.exe  ", "", "Firefox"},
        {"org.gnome.Nautilus", "", "Files"},
        {"org.mozilla.firefox", "", "Firefox"},
        {"com.slack.Slack", "", "Slack"},
        {"com.example.FooBar", "", "Com.Example.Foobar"},
        {"my-cool_app", "", "My Cool App"},
        {"foo2bar", "", "Foo2Bar"},
        {"it's", "", "It'S"},
        {"ÉCOLE-straße", "", "École Straße"},
        {"", "", "Unknown"},
        {"   ", "", "Unknown"},
        {"..", "", ".."},
        {"ApplicationFrameHost.exe", "Settings", "Settings"},
        {"ApplicationFrameHost.exe", "OneNote for Windows 10", "OneNote"},
        {"ApplicationFrameHost.exe", "Xbox", "Applicationframehost"},
        {"lumivane-dashboard", "", "Lumivane"},
        {"Lumivane-Dashboard.exe", "anything", "Lumivane"},
        {"lumivane-dashboardd", "Lumivane - Select Date", "Lumivane"},
        {"lumivane-dashboardd", "Excluded Application", "Lumivane"},
        {"lumivane-dashboardd", "Editor", "Lumivane Dashboardd"},
        {"org.gnome.TextEditor.desktop", "", "Org.Gnome.Texteditor.Desktop"},
        {"Visual Studio Code", "", "VS Code"},
        {"WhatsApp.Root.exe", "", "WhatsApp"},
    };
    const DesktopIndex none;
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_app_name(c.app, c.title, none), c.expected) << c.app << " / " << c.title;
    }
}

// The detail helpers must give the same result as the full Unicode functions. The first sample
// holds each ASCII character except NUL, control characters included, so a differing idea of what
// counts as a blank shows up.
TEST(NormalizeAppName, AsciiShortcutsAgreeWithTheUnicodeForms) {
    std::string all;
    for (int c = 1; c < 128; ++c) {
        all.push_back(static_cast<char>(c));
    }
    const std::string samples[] = {all, " \t\v\f\r\n", "\x1c Mixed-Case_Text \x1f", "  Zoom.EXE\n", ""};
    for (const auto& text : samples) {
        EXPECT_EQ(detail::fold_case(text), unicode::casefold(text));
        EXPECT_EQ(detail::lower_case(text), unicode::to_lower(text));
        EXPECT_EQ(detail::trim_text(text), unicode::trim(text));
        // The added é takes the text out of pure ASCII, and blanks that ended the sample now stand
        // inside it.
        EXPECT_EQ(detail::trim_text(text + "\u00e9"), unicode::trim(text + "\u00e9"));
    }
}

TEST(DesktopIndex, ReadsNameAndIconOfTheEntryGroup) {
    const DesktopIndex index = fixture_index();
    // The index is searched with the lower-case id, while the icon keeps its spelling.
    const DesktopEntry* editor = index.find("org.gnome.texteditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name, "Text Editor");
    EXPECT_EQ(editor->icon, "org.gnome.TextEditor");

    // Other groups, an empty Name= and surrounding blanks don't count.
    const DesktopEntry* grouped = index.find("grouped");
    ASSERT_NE(grouped, nullptr);
    EXPECT_EQ(grouped->name, "Right");
    EXPECT_EQ(grouped->icon, "");

    // Bytes that are not UTF-8 are dropped.
    ASSERT_NE(index.find("broken"), nullptr);
    EXPECT_EQ(index.find("broken")->name, "Caf Bar");

    // Only localised names, hidden files and other file kinds give nothing.
    EXPECT_EQ(index.find("french"), nullptr);
    EXPECT_EQ(index.find(".hidden"), nullptr);
    EXPECT_EQ(index.find("notes"), nullptr);
}

// Replacing an entry must not move it: "shared" takes its values from the second folder but stays
// ahead of "only-second".
TEST(DesktopIndex, LaterFolderWinsButKeepsTheFirstPlace) {
    const DesktopIndex index = fixture_index();
    const DesktopEntry* shared = index.find("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->name, "Second Shared");
    EXPECT_EQ(shared->icon, "");

    // Starting at zero hides no missing entry: "shared" was found above, and if "only-second" were
    // absent, nothing unsigned is less than 0.
    std::size_t shared_at = 0;
    std::size_t only_second_at = 0;
    for (std::size_t i = 0; i < index.entries().size(); ++i) {
        if (index.entries()[i].first == "shared") {
            shared_at = i;
        }
        if (index.entries()[i].first == "only-second") {
            only_second_at = i;
        }
    }
    EXPECT_LT(shared_at, only_second_at);
    EXPECT_EQ(index.find("only-second")->icon, "/opt/only/icon.png");
}

TEST(DesktopIndex, MissingFoldersAreSkipped) {
    test::TempDir dir;
    const DesktopIndex index = build_desktop_index({dir / "missing", kFixtures / "second", dir / "also-missing"});
    EXPECT_EQ(index.size(), 2u);
}

// Blanks, case and a final ".desktop" don't matter. A dot part has to match whole: "example" finds
// the entry, "exam" does not. ".desktop" has nothing left once the suffix is gone, so it finds
// nothing.
TEST(DesktopIndex, FindsNamesByIdAndDotParts) {
    const DesktopIndex index = fixture_index();
    const struct {
        const char* raw;
        std::optional<std::string> expected;
    } cases[] = {
        {"org.gnome.TextEditor.desktop", "Text Editor"},
        {" ORG.GNOME.TEXTEDITOR ", "Text Editor"},
        {"com.example", "Widget Studio"},
        {"widget", "Widget Studio"},
        {"example", "Widget Studio"},
        {"exam", std::nullopt},
        {"", std::nullopt},
        {".desktop", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_desktop_name(index, c.raw), c.expected) << c.raw;
    }
}

TEST(NormalizeAppName, DesktopEntryComesAfterTheTableAndBeforeDotParts) {
    const DesktopIndex index = fixture_index();
    EXPECT_EQ(normalize_app_name("org.gnome.TextEditor.desktop", "", index), "Text Editor");
    // Without the index this would be title-cased to "Widget".
    EXPECT_EQ(normalize_app_name("widget", "", index), "Widget Studio");
    EXPECT_EQ(normalize_app_name("shared", "", index), "Second Shared");
    EXPECT_EQ(normalize_app_name("firefox", "", index), "Firefox");
}

TEST(DesktopIndex, ProcessIndexIsBuiltOnceForAllThreads) {
    // Sized before the threads start and never resized, so each thread writes its own slot without
    // a lock.
    std::vector<const DesktopIndex*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &get_linux_desktop_index(); });
    }
    // The slots may be read only after the joins.
    for (auto& t : threads) {
        t.join();
    }
    // Equal addresses show that the racing first calls all got the same object.
    for (const DesktopIndex* p : seen) {
        EXPECT_EQ(p, &get_linux_desktop_index());
    }
}

} // namespace
} // namespace lumivane

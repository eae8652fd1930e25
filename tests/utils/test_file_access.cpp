// Modes and links of the files the programs make and replace (POSIX: Windows has no modes).

#include "utils/atomic_file.h"
#include "utils/file_access.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/file_modes.h"
#include "support/temp_dir.h"
#include "utils/lock.h"
#include "utils/settings.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using test::mode_of;

// The empty braces become a default-made iterator, which is the end of the listing. Subfolders are
// not entered, and a link counts as one entry.
std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class FileAccessTest : public ::testing::Test {
protected:
    // Declared before the folder so that it already holds when the folder is made. With 022, a
    // file asked for as 0666 comes out as 0644, which gives the tests fixed modes to expect.
    test::ScopedUmask m_umask{022};
    test::TempDir m_dir;
};

// The access argument decides the mode of a new file only; a replaced file hands its own mode on,
// even to a Private write. In the last case, creating a file with 0666 under umask 022 would yield
// 0644, so the mode has to be set apart from creation.
TEST_F(FileAccessTest, NewFilesGetTheirAccessAndReplacedFilesKeepTheirMode) {
    const struct {
        const char* name;
        std::optional<unsigned> existing; // the mode of the file replaced; none: a new file
        FileAccess access;
        unsigned expected;
    } cases[] = {
        {"new document", std::nullopt, FileAccess::Document, 0644},
        {"new private file", std::nullopt, FileAccess::Private, 0600},
        {"document replaced", 0640, FileAccess::Document, 0640},
        {"private file replaced", 0640, FileAccess::Private, 0640},
        {"file the umask would narrow", 0666, FileAccess::Private, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / (std::string(c.name) + ".json");
        if (c.existing) {
            test::write_file(path, "old");
            // Setting permissions ignores the umask, so 0666 really is 0666 here.
            fs::permissions(path, fs::perms(*c.existing));
        }
        ASSERT_TRUE(write_file_atomically(path, "new", c.access));
        EXPECT_EQ(test::read_file(path), "new");
        EXPECT_EQ(mode_of(path), c.expected);
    }
    // Each case has its own name and leaves one file, so the counts match only if no temporary
    // file stays.
    EXPECT_EQ(entries_in(m_dir.path()), std::size(cases)) << "a temporary file was left behind";
}

struct LinkCase {
    const char* name;
    // Makes `link` lead to `target` (which may not exist yet).
    std::function<void(const fs::path& link, const fs::path& target)> make;
};

// Renaming onto the link itself would turn it into a plain file and leave the target old. The
// write has to find the end of the chain first and replace the file there.
TEST_F(FileAccessTest, WritesGoThroughSymbolicLinks) {
    const LinkCase cases[] = {
        {"absolute", [](const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); }},
        {"relative", [](const fs::path& link, const fs::path&) { fs::create_symlink("../real/file.json", link); }},
        {"link to a link",
         [](const fs::path& link, const fs::path&) {
             // Relative link texts are resolved from the folder holding the link:
             // data/settings.json leads to real/current.json, and that to real/file.json.
             fs::create_symlink("file.json", link.parent_path().parent_path() / "real" / "current.json");
             fs::create_symlink("../real/current.json", link);
         }},
    };
    for (const bool target_exists : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (target_exists ? "" : ", to a file not made yet"));
            // A fresh folder for each case, since the link and target names repeat.
            test::TempDir dir;
            fs::create_directories(dir / "data");
            fs::create_directories(dir / "real");
            const fs::path target = dir / "real" / "file.json";
            if (target_exists) {
                test::write_file(target, "old");
                fs::permissions(target, fs::perms(0640));
            }
            const fs::path link = dir / "data" / "settings.json";
            c.make(link, target);
            // Read before the write, so that a link remade with another text, such as an absolute
            // path, is noticed.
            const fs::path link_text = fs::read_symlink(link);

            ASSERT_TRUE(write_file_atomically(link, "new", FileAccess::Private));
            ASSERT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), link_text);
            EXPECT_EQ(test::read_file(target), "new");
            // An existing target keeps 0640; one made through the link gets the Private mode.
            EXPECT_EQ(mode_of(target), target_exists ? 0640u : 0600u);
            // The link is the one entry here, so no temporary file stayed beside it.
            EXPECT_EQ(entries_in(dir / "data"), 1u);
        }
    }
}

// a leads to b and b back to a, so following them never reaches a file. The write must give up
// with the system's error and leave both links in place.
TEST_F(FileAccessTest, LoopOfLinksFailsAndChangesNothing) {
    fs::create_symlink("b", m_dir / "a");
    fs::create_symlink("a", m_dir / "b");
    const auto error = write_stream_atomically(m_dir / "a", [](std::ostream& out, std::string&) {
        out << "new";
        return true;
    });
    // The returned optional holds a message on failure and is empty on success.
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Too many levels of symbolic links"), std::string::npos) << *error;
    EXPECT_TRUE(fs::is_symlink(m_dir / "a"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "b"));
    EXPECT_EQ(entries_in(m_dir.path()), 2u);
}

TEST_F(FileAccessTest, FilledFileKeepsTheModeItWasMadeWith) {
    // SQLite fills its own files: it opens the one made for it and keeps its mode.
    const fs::path path = m_dir / "backup.db";
    const auto error = replace_file_atomically(
        path,
        [](const fs::path& temp) -> std::optional<std::string> {
            // The temporary file exists with its final mode before the callback runs, so its
            // content is never readable by others, even while it is being written.
            EXPECT_EQ(mode_of(temp), 0600u);
            test::write_file(temp, "copy");
            return std::nullopt;
        },
        FileAccess::Private);
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(test::read_file(path), "copy");
    EXPECT_EQ(mode_of(path), 0600u);

    // The callback's own message comes back unchanged, and the earlier copy stays in place.
    const auto refused =
        replace_file_atomically(path, [](const fs::path&) { return std::optional<std::string>("refused"); });
    EXPECT_EQ(refused, "refused");
    EXPECT_EQ(test::read_file(path), "copy");
    EXPECT_EQ(entries_in(m_dir.path()), 1u);
}

TEST_F(FileAccessTest, FoldersAndFilesOfTheDataFolderAreTheOwnersAlone) {
    const fs::path data = m_dir / "share" / "lumivane";
    SettingsManager settings(data / "settings.json");
    // Pausing saves the settings, which makes both missing folder levels and the file.
    settings.pause_tracking();
    // Under umask 022 a default folder would be 0755, so 0700 shows that the mode is asked for at
    // each level.
    EXPECT_EQ(mode_of(m_dir / "share"), 0700u);
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(data / "settings.json"), 0600u);

    LumivaneInstanceLock lock(m_dir / "other" / "lumivane-gui.lock");
    // Taking the lock makes its folder as well as the lock file.
    ASSERT_TRUE(lock.acquire());
    EXPECT_EQ(mode_of(m_dir / "other"), 0700u);
    EXPECT_EQ(mode_of(m_dir / "other" / "lumivane-gui.lock"), 0600u);

    // A file in the way of a folder.
    test::write_file(m_dir / "plain", "x");
    std::error_code error;
    EXPECT_FALSE(create_private_folders(m_dir / "plain" / "sub", error));
    EXPECT_EQ(error, std::errc::not_a_directory);
}

// The former mode is returned when the folder was changed, and nothing when it was left alone. Any
// right for group or others counts, so 0711 is narrowed although it grants them no reading. A
// folder already closed to them is not widened: 0500 stays 0500.
TEST_F(FileAccessTest, OnlyFoldersOthersCanReadAreNarrowed) {
    const struct {
        unsigned mode;
        std::optional<unsigned> reported;
        unsigned after;
    } cases[] = {{0755, 0755, 0700},
                 {0775, 0775, 0700},
                 {0711, 0711, 0700},
                 {0700, std::nullopt, 0700},
                 {0500, std::nullopt, 0500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // to_string writes decimal, so the folder for 0755 is named "493"; the name only has to
        // differ between cases.
        const fs::path folder = m_dir / std::to_string(c.mode);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(c.mode));
        EXPECT_EQ(make_folder_private(folder), c.reported);
        EXPECT_EQ(mode_of(folder), c.after);
        // Gives the 0500 folder its write right back after the check.
        fs::permissions(folder, fs::perms::owner_all);
    }
    // A missing path and a plain file both report nothing, and the file keeps its 0644.
    EXPECT_EQ(make_folder_private(m_dir / "missing"), std::nullopt);
    test::write_file(m_dir / "file", "x");
    fs::permissions(m_dir / "file", fs::perms(0644));
    EXPECT_EQ(make_folder_private(m_dir / "file"), std::nullopt);
    EXPECT_EQ(mode_of(m_dir / "file"), 0644u);
}

} // namespace
} // namespace lumivane

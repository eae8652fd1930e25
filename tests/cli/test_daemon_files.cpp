// The files the built `lumivane` makes and replaces: who may read them, and what a replaced
// file that is a symbolic link keeps.

#include "cli/daemon_process.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "support/file_modes.h"

namespace lumivane {
namespace {

using namespace test;
namespace fs = std::filesystem;

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// A timed pause that runs out in a moment: the daemon then clears it in the settings file.
std::string pause_ending_soon() {
    std::string until = to_storage_timestamp(now_utc().plus_seconds(0.5));
    until.replace(until.size() - 1, 1, "+00:00");
    return R"({"paused_until": ")" + until + R"("})";
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class DaemonFilesTest : public DaemonProcessTest {
protected:
    ScopedUmask m_umask{022};
};

TEST_F(DaemonFilesTest, FilesTheDaemonMakesAreItsOwnersAlone) {
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return fs::exists(db()); })) << d.err();
    write_state("code", "x", std::nullopt);
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();
    // A recovery copy and a new database beside it.
    fs::remove(db());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();

    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(data())) {
        const std::string name = fs::relative(entry.path(), data()).string();
        if (name == "current_window.json") {
            continue; // the extension's (it writes it 0600 too)
        }
        seen.insert(name.starts_with("lumivane.db.recovered-") ? "lumivane.db.recovered-*" : name);
        EXPECT_EQ(octal(mode_of(entry.path())), entry.is_directory() ? "0700" : "0600") << name;
    }
    EXPECT_EQ(octal(mode_of(data())), "0700");
    for (const char* expected : {"lumivane.db", "lumivane.db-wal", "lumivane.db-shm", "lumivane.lock", "backups",
                                 "backups/lumivane_auto_backup.db", "lumivane.db.recovered-*"}) {
        EXPECT_TRUE(seen.count(expected)) << expected;
    }
    d.signal(SIGTERM);
    ASSERT_EQ(d.wait(), 0) << d.err();
    EXPECT_EQ(d.out().find("narrowed"), std::string::npos) << "a folder it made itself needs no narrowing";
}

TEST_F(DaemonFilesTest, ExistingDataFolderIsNarrowedOnceAndADatabaseElsewhereKeepsItsFolder) {
    fs::create_directories(data());
    fs::permissions(data(), fs::perms(0755));
    fs::create_directories(m_dir / "elsewhere");
    fs::permissions(m_dir / "elsewhere", fs::perms(0755));
    write_state("code", "x", std::nullopt);
    const std::string line = "[Lumivane] Data folder " + data().string() + " was mode 0755; narrowed to 0700\n";
    {
        Daemon d(m_dir, fast({"--database", (m_dir / "elsewhere" / "sessions.db").string()}));
        ASSERT_TRUE(eventually([&] { return !rows_in(m_dir / "elsewhere" / "sessions.db").empty(); })) << d.err();
        d.signal(SIGTERM);
        ASSERT_EQ(d.wait(), 0) << d.err();
        EXPECT_NE(d.out().find(line), std::string::npos) << d.out();
    }
    EXPECT_EQ(octal(mode_of(data())), "0700");
    EXPECT_EQ(octal(mode_of(m_dir / "elsewhere")), "0755") << "a folder the user chose is left as it is";
    EXPECT_EQ(octal(mode_of(m_dir / "elsewhere" / "sessions.db")), "0600");

    Daemon again(m_dir, fast(), "again");
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << again.err();
    again.signal(SIGTERM);
    ASSERT_EQ(again.wait(), 0) << again.err();
    EXPECT_EQ(again.out().find("narrowed"), std::string::npos) << again.out();
}

struct LinkCase {
    const char* name;
    // Makes data/settings.json lead to `target`; returns the text of the link itself.
    std::function<std::string(const fs::path& link, const fs::path& target)> make;
};

// Settings kept in a dotfiles repository and linked in: the daemon's write goes through the
// link, and the file there keeps its mode.
TEST_F(DaemonFilesTest, SymlinkedSettingsFileIsWrittenThroughItsLink) {
    const LinkCase cases[] = {
        {"absolute link",
         [](const fs::path& link, const fs::path& target) {
             fs::create_symlink(target, link);
             return target.string();
         }},
        {"relative link",
         [](const fs::path& link, const fs::path&) {
             fs::create_symlink("../dotfiles/lumivane/settings.json", link);
             return std::string("../dotfiles/lumivane/settings.json");
         }},
        {"link to a link",
         [](const fs::path& link, const fs::path& target) {
             fs::create_symlink(target, target.parent_path() / "current.json");
             fs::create_symlink("../dotfiles/lumivane/current.json", link);
             return std::string("../dotfiles/lumivane/current.json");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path data = dir / "lumivane";
        const fs::path dotfiles = dir / "dotfiles" / "lumivane";
        fs::create_directories(data);
        fs::permissions(data, fs::perms(0700));
        fs::create_directories(dotfiles);
        const fs::path target = dotfiles / "settings.json";
        write_file(target, pause_ending_soon());
        fs::permissions(target, fs::perms(0640));
        const std::string link_text = c.make(data / "settings.json", target);
        const auto dotfiles_before = names_in(dotfiles);
        write_file(data / "current_window.json", R"({"app": "code", "title": "x"})");

        Daemon d(dir, fast());
        ASSERT_TRUE(eventually([&] { return !rows_in(data / "lumivane.db").empty(); })) << d.err(); // pause over
        ASSERT_TRUE(eventually([&] { return read_file(target).find("\"paused_until\": null") != std::string::npos; }))
            << read_file(target);
        d.signal(SIGTERM);
        ASSERT_EQ(d.wait(), 0) << d.err();

        ASSERT_TRUE(fs::is_symlink(data / "settings.json")) << "the link was replaced by a file";
        EXPECT_EQ(fs::read_symlink(data / "settings.json").string(), link_text);
        EXPECT_EQ(octal(mode_of(target)), "0640");
        EXPECT_EQ(names_in(dotfiles), dotfiles_before) << "a temporary file was left behind";
    }
}

// What the daemon asked of the kernel, as strace logged it (one call a line).
std::vector<std::string> traced_calls(const fs::path& log) {
    std::vector<std::string> calls;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        calls.push_back(line);
    }
    return calls;
}

bool can_trace() {
    return ::access("/usr/bin/strace", X_OK) == 0 && std::system("strace -o /dev/null true 2>/dev/null") == 0;
}

// The new settings reach the disk before they replace the old ones, and the replacement itself
// after: a power cut leaves the old file or the new one, whole.
TEST_F(DaemonFilesTest, SettingsAreSyncedBeforeTheRenameAndTheFolderAfterIt) {
    if (!can_trace()) {
        GTEST_SKIP() << "needs strace and the right to trace a child";
    }
    fs::create_directories(data());
    fs::permissions(data(), fs::perms(0700));
    write_settings(pause_ending_soon());
    write_state("code", "x", std::nullopt);
    const fs::path trace = m_dir / "trace.txt";
    Spawn how;
    // The leak checker cannot run under a tracer.
    how.prefix = {"/usr/bin/strace",
                  "-f",
                  "-qq",
                  "-E",
                  "ASAN_OPTIONS=detect_leaks=0",
                  "-o",
                  trace.string(),
                  "-e",
                  "trace=openat,fsync,fdatasync,rename,renameat,renameat2"};
    Daemon d(m_dir, fast(), how);
    ASSERT_TRUE(eventually(
        [&] { return read_file(data() / "settings.json").find("\"paused_until\": null") != std::string::npos; }, 10.0))
        << d.err();
    // The daemon is strace's child; strace ends with it and gives its exit code.
    std::ifstream children("/proc/" + std::to_string(d.pid()) + "/task/" + std::to_string(d.pid()) + "/children");
    pid_t daemon = 0;
    ASSERT_TRUE(children >> daemon);
    ::kill(daemon, SIGTERM);
    ASSERT_EQ(d.wait(10.0), 0) << d.err();

    // Which file each descriptor stands for, as the calls go.
    const std::regex open_call(R"re(openat\(AT_FDCWD, "([^"]+)", [^)]*\) = (\d+))re");
    const std::regex sync_call(R"re((?:fsync|fdatasync)\((\d+)\) += 0)re");
    const std::regex rename_call(R"re(rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)")re");
    const std::string settings = (data() / "settings.json").string();
    std::map<std::string, std::string> open_files;
    std::optional<std::size_t> temp_synced, renamed, folder_synced;
    std::string temp;
    const auto calls = traced_calls(trace);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::smatch m;
        const std::string& call = calls[i];
        const std::string pid = call.substr(0, call.find(' '));
        if (std::regex_search(call, m, open_call)) {
            open_files[pid + ":" + m[2].str()] = m[1].str();
        } else if (std::regex_search(call, m, sync_call)) {
            const std::string file = open_files[pid + ":" + m[1].str()];
            if (file.starts_with(settings + ".tmp-") && !temp_synced) {
                temp_synced = i;
                temp = file;
            } else if (file == data().string() && renamed && !folder_synced) {
                folder_synced = i;
            }
        } else if (std::regex_search(call, m, rename_call) && m[2].str() == settings && !renamed) {
            renamed = i;
            EXPECT_EQ(m[1].str(), temp) << "the file renamed is not the one synced";
        }
    }
    ASSERT_TRUE(renamed) << read_file(trace);
    ASSERT_TRUE(temp_synced) << "the new file was not synced";
    EXPECT_LT(*temp_synced, *renamed);
    EXPECT_TRUE(folder_synced) << "the folder was not synced after the rename";
}

} // namespace
} // namespace lumivane

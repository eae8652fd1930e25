// The built `lumivane` under bad files, storage faults and badly timed signals.

#include "cli/daemon_process.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "database/sqlite.h"

#include <sys/stat.h>

namespace lumivane {
namespace {

using namespace test;
namespace fs = std::filesystem;
using std::chrono::steady_clock;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::vector<fs::path> recovery_copies(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("lumivane.db.recovered-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

class DaemonFaultTest : public DaemonProcessTest {
protected:
    // Tracks `code`/`x` until its row is open and has had a heartbeat.
    void start_tracking(Daemon& d) {
        ASSERT_TRUE(eventually([&] {
            const auto r = rows();
            return !r.empty() && r.back().app == "code" && !r.back().end && r.back().heartbeat != r.back().start;
        })) << d.err();
    }
};

struct BadStateFile {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* error; // what follows "Warning: "; the path follows it
};

TEST_F(DaemonFaultTest, BadWindowStateFilesAreRefusedAtOnceAndTheLoopGoesOn) {
    const BadStateFile cases[] = {
        {"endless file", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "Window state file is not a regular file: "},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "Window state file is not a regular file: "},
        {"state padded beyond 1 MiB",
         [](const fs::path& p) { write_file(p, R"({"app": "code", "title": "x"})" + std::string(1024 * 1024, ' ')); },
         "Window state file is larger than 1 MiB and not a window state: "},
        {"ten megabytes of [", [](const fs::path& p) { write_file(p, std::string(10'000'000, '[')); },
         "Window state file is larger than 1 MiB and not a window state: "},
        {"a million levels of nesting", [](const fs::path& p) { write_file(p, std::string(1'000'000, '[')); },
         "Window state JSON nests deeper than 512 levels: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path data = dir / "lumivane";
        fs::create_directories(data);
        const fs::path state = data / "current_window.json";
        c.make(state);
        Daemon d(dir, fast());
        const std::string warning = std::string("[Lumivane] Warning: ") + c.error + state.string() + "\n";
        ASSERT_TRUE(eventually([&] { return d.err().find(warning) != std::string::npos; })) << d.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // several more samples
        EXPECT_TRUE(d.running());
        EXPECT_EQ(occurrences(d.err(), warning), 1u) << d.err();

        fs::remove(state);
        write_file(state, R"({"app": "code", "title": "x"})");
        ASSERT_TRUE(eventually([&] { return !rows_in(data / "lumivane.db").empty(); })) << d.err();
        EXPECT_NE(d.out().find("[Lumivane] Window state input recovered\n"), std::string::npos);
        d.signal(SIGTERM);
        EXPECT_EQ(d.wait(), 0) << d.err();
    }
}

TEST_F(DaemonFaultTest, FifoAsSettingsFileNeitherBlocksTrackingNorTheStop) {
    fs::create_directories(data());
    ASSERT_EQ(::mkfifo((data() / "settings.json").c_str(), 0600), 0);
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();
    d.signal(SIGTERM);
    EXPECT_EQ(d.wait(), 0) << d.err();
    EXPECT_TRUE(fs::is_fifo(data() / "settings.json")); // left as it was
}

TEST_F(DaemonFaultTest, WritesFailingLongerThanTheTimeoutLoseNoTime) {
    // The same window all along, or another one from the middle of the spell on.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "window changed during the spell" : "window unchanged");
        TempDir dir;
        const fs::path data = dir / "lumivane";
        const fs::path database = data / "lumivane.db";
        fs::create_directories(data);
        const auto show = [&](const std::string& title) {
            write_file(data / "state.tmp", R"({"app": "code", "title": ")" + title + R"("})");
            fs::rename(data / "state.tmp", data / "current_window.json");
        };
        show("x");
        Daemon d(dir, fast());
        ASSERT_TRUE(eventually([&] {
            const auto r = rows_in(database);
            return !r.empty() && !r.back().end && r.back().heartbeat != r.back().start;
        })) << d.err();
        const DateTime spell_start = now_utc();
        {
            // Every write of the daemon fails for longer than the time-out, as on a full disk.
            sqlite::Connection conn(database);
            conn.busy_timeout(2000);
            conn.exec("CREATE TRIGGER refuse BEFORE UPDATE ON app_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
            ASSERT_TRUE(eventually([&] { return d.err().find("Tracking error: refused") != std::string::npos; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (change) {
                show("y");
            }
            // Longer than the time-out after the change, counted in whole seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            conn.exec("DROP TRIGGER refuse");
        }
        const DateTime spell_end = now_utc();
        ASSERT_TRUE(eventually([&] {
            const auto r = rows_in(database);
            return !r.empty() && r.back().heartbeat && *parse_timestamp(*r.back().heartbeat) > spell_end;
        })) << d.err();
        d.signal(SIGTERM);
        ASSERT_EQ(d.wait(), 0) << d.err();

        const auto r = rows_in(database);
        ASSERT_EQ(r.size(), change ? 2u : 1u) << "the spell was taken for a gap";
        EXPECT_LT(*parse_timestamp(r.front().start), spell_start);
        ASSERT_TRUE(r.back().end);
        EXPECT_GT(*parse_timestamp(*r.back().end), spell_end);
        if (change) {
            EXPECT_EQ(r[0].title, "x");
            EXPECT_EQ(r[1].title, "y");
            EXPECT_EQ(r[0].end, r[1].start) << "the change happened while writes failed";
            EXPECT_GT(*parse_timestamp(r[1].start), spell_start);
        }
    }
}

// Another program holds the database longer than the store waits for it: the samples that
// waited are no time away, so one window kept in focus stays one unbroken session.
TEST_F(DaemonFaultTest, LockHeldLongerThanTheBusyWaitLosesNoTime) {
    fs::create_directories(data());
    std::atomic<bool> focused{true};
    // The extension stamps the file anew every few moments while the focus stays.
    std::thread extension([&] {
        while (focused) {
            write_state("code", "x");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    Daemon d(m_dir, {"--interval", "0.5", "--timeout", "2"});
    start_tracking(d);
    const DateTime lock_start = now_utc();
    {
        sqlite::Connection conn(db());
        conn.exec("BEGIN EXCLUSIVE");
        std::this_thread::sleep_for(std::chrono::milliseconds(6000)); // the store waits 5 s
        conn.exec("COMMIT");
    }
    const DateTime lock_end = now_utc();
    const bool caught_up = eventually([&] {
        const auto r = rows();
        return !r.empty() && r.back().heartbeat && *parse_timestamp(*r.back().heartbeat) > lock_end.plus_seconds(1);
    });
    focused = false;
    extension.join();
    ASSERT_TRUE(caught_up) << d.err();
    d.signal(SIGTERM);
    ASSERT_EQ(d.wait(), 0) << d.err();

    EXPECT_EQ(d.out().find("tracker idle"), std::string::npos) << d.out();
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u) << "the wait on the lock was taken for time away";
    EXPECT_LT(*parse_timestamp(r[0].start), lock_start);
    EXPECT_GT(*parse_timestamp(*r[0].end), lock_end);
}

TEST_F(DaemonFaultTest, DeletedDatabaseIsSavedBesideItAndTrackingGoesOnInANewOne) {
    fs::create_directories(data());
    {
        // A session of an earlier day, which the rolling backup taken at start holds.
        sqlite::Connection conn(db());
        conn.exec(std::string(schema::kCreateTable));
        conn.exec("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
                  "last_heartbeat_time) VALUES ('old', 'o', '2024-05-01T10:00:00Z', '2024-05-01T10:01:00Z', 60, "
                  "'2024-05-01T10:01:00Z')");
    }
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    start_tracking(d);
    fs::remove(db());

    const std::string error = "[Lumivane] Error: Database file " + db().string() + " was moved, replaced or deleted";
    ASSERT_TRUE(eventually([&] { return d.err().find(error) != std::string::npos; })) << d.err();
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err(); // in the new file
    d.signal(SIGTERM);
    ASSERT_EQ(d.wait(), 0) << d.err();

    const auto copies = recovery_copies(data());
    ASSERT_EQ(copies.size(), 1u);
    const auto saved = rows_in(copies[0]);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].app, "old");
    EXPECT_EQ(saved[1].app, "code");
    EXPECT_TRUE(saved[1].end) << "the copy is closed and complete";
    const auto now = rows();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].app, "code");
    EXPECT_TRUE(now[0].end);
    EXPECT_EQ(rows_in(data() / "backups" / "lumivane_auto_backup.db").size(), 1u)
        << "the rolling backup still holds the data it was taken from";
}

TEST_F(DaemonFaultTest, DatabaseReplacedByAnotherFileIsSavedAndTheDaemonExitsOne) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    start_tracking(d);
    write_file(data() / "garbage", std::string(8192, 'g'));
    fs::rename(data() / "garbage", db());

    EXPECT_EQ(d.wait(), 1) << d.err();
    EXPECT_NE(d.err().find("[Lumivane] Error: Database file " + db().string() + " was moved, replaced or deleted"),
              std::string::npos)
        << d.err();
    EXPECT_NE(d.err().find("file is not a database"), std::string::npos) << d.err();
    const auto copies = recovery_copies(data());
    ASSERT_EQ(copies.size(), 1u);
    const auto saved = rows_in(copies[0]);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].app, "code");
    EXPECT_EQ(test::read_file(db()), std::string(8192, 'g')); // not touched
}

TEST_F(DaemonFaultTest, DeletedWriteAheadLogLosesNothingCommittedBeforeAKill) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    start_tracking(d);
    const auto before = rows();
    fs::remove(db().string() + "-wal");
    const std::string error = "[Lumivane] Error: Write-ahead log " + db().string() + "-wal was deleted or replaced";
    EXPECT_TRUE(eventually([&] { return d.err().find(error) != std::string::npos; }, 2.0)) << d.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    d.signal(SIGKILL);
    ASSERT_EQ(d.wait(), 128 + SIGKILL);

    const auto after = rows();
    ASSERT_EQ(after.size(), 1u) << "the session written before the log was deleted is gone";
    EXPECT_GE(*after[0].heartbeat, *before[0].heartbeat);
}

TEST_F(DaemonFaultTest, PauseRunningOutNeverOverwritesASettingsFileThatDoesNotParse) {
    fs::create_directories(data());
    std::string until = to_storage_timestamp(now_utc().plus_seconds(1.0));
    until.replace(until.size() - 1, 1, "+00:00");
    write_settings(R"({"paused_until": ")" + until + R"("})");
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return fs::exists(db()); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(rows().empty());
    // The user is half-way through editing the file when the pause runs out.
    const std::string editing = R"({"paused_until": null, "excluded_applications": ["Sla)";
    write_settings(editing);
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err(); // the pause ended
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(read_file(data() / "settings.json"), editing);
    d.signal(SIGTERM);
    EXPECT_EQ(d.wait(), 0);
}

struct StartError {
    const char* name;
    std::function<fs::path(const TempDir&)> database; // returns the path given to --database
    const char* reason;                               // the system's words, in the error
    bool names_folder = false;                        // the error names the folder, not the file
    bool needs_mount_namespace = false;
};

bool can_mount_privately() {
    return ::geteuid() == 0 && ::access("/usr/bin/unshare", X_OK) == 0 &&
           std::system("unshare -m true 2>/dev/null") == 0;
}

TEST_F(DaemonFaultTest, StartUpErrorsNameTheFileAndTheSystemsReason) {
    const StartError cases[] = {
        {"a folder where the file should be",
         [](const TempDir& d) {
             fs::create_directories(d / "db-folder");
             return d / "db-folder";
         },
         "Is a directory"},
        {"a file where a folder should be",
         [](const TempDir& d) {
             write_file(d / "plain", "x");
             return d / "plain" / "sub" / "lumivane.db";
         },
         "Not a directory", true},
        {"a read-only file system",
         [](const TempDir& d) {
             fs::create_directories(d / "read-only");
             return d / "read-only" / "lumivane.db";
         },
         "Read-only file system", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_mount_namespace && !can_mount_privately()) {
            std::printf("skipped '%s': needs root and unshare\n", c.name);
            continue;
        }
        TempDir dir;
        const fs::path database = c.database(dir);
        Spawn how;
        if (c.needs_mount_namespace) {
            // A private read-only mount over the database's folder, for the daemon alone.
            how.prefix = {"unshare",
                          "-m",
                          "sh",
                          "-c",
                          "mount -t tmpfs -o ro tmpfs \"$0\" && exec \"$@\"",
                          database.parent_path().string()};
        }
        Daemon d(dir, fast({"--database", database.string()}), how);
        ASSERT_EQ(d.wait(), 1) << d.err();
        const std::string err = d.err();
        EXPECT_NE(err.find((c.names_folder ? database.parent_path() : database).string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST_F(DaemonFaultTest, StopThatCameBeforeTheHandlersExitsZeroWithoutASample) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    // Blocked at start, the stop waits until the daemon can take it.
    Spawn how;
    how.block_stop_signals = true;
    Daemon d(m_dir, fast(), how);
    d.signal(SIGTERM);
    EXPECT_EQ(d.wait(), 0) << d.err();
    EXPECT_TRUE(rows().empty());
}

bool catches_sigterm(pid_t pid) {
    return (proc_status(pid, "SigCgt").value_or(0) >> (SIGTERM - 1)) & 1u;
}

TEST_F(DaemonFaultTest, StopAtAnyMomentOfTheStartExitsZero) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    for (int delay_ms : {0, 1, 3, 10, 30}) {
        SCOPED_TRACE(delay_ms);
        Daemon d(m_dir, fast(), "start-" + std::to_string(delay_ms));
        // From its first instructions on; before them only the loader runs.
        ASSERT_TRUE(eventually([&] { return catches_sigterm(d.pid()); }, 5.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        d.signal(SIGTERM);
        EXPECT_EQ(d.wait(), 0) << d.err();
    }
}

} // namespace
} // namespace lumivane

// Runs the built `lumivane` in a temporary data folder with a window-state file written here
// (Linux: on Windows the daemon samples Win32, and tests/windows/wine_daemon_check.sh runs it
// against real windows).

#include "cli/daemon_process.h"

namespace lumivane {
namespace {

using namespace test;
namespace fs = std::filesystem;
using std::chrono::steady_clock;

TEST_F(DaemonProcessTest, SwitchingApplicationAndTitle) {
    fs::create_directories(data());
    write_state("code", "a.cpp");
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "a.cpp"); })) << d.err();
    write_state("code", "b.cpp");
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "b.cpp"); })) << d.err();
    write_state("firefox", "b.cpp");
    ASSERT_TRUE(eventually([&] { return open_row_of("firefox", "b.cpp"); })) << d.err();
    d.signal(SIGINT);
    ASSERT_EQ(d.wait(), 0) << d.err();

    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        ASSERT_TRUE(r[i].end);
        EXPECT_EQ(r[i].heartbeat, r[i].end);
        if (i > 0) {
            EXPECT_EQ(r[i].start, *r[i - 1].end); // a change ends one and starts the next at once
        }
    }
    EXPECT_NE(d.out().find("[Lumivane] active app changed\n"), std::string::npos);
}

TEST_F(DaemonProcessTest, SwitchIsOneStepEvenWhenItsNewRowCannotBeAdded) {
    fs::create_directories(data());
    write_state("code", "a", std::nullopt);
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "a"); })) << d.err();
    sqlite::Connection conn(db());
    conn.busy_timeout(2000);
    conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON app_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const DateTime changed = now_utc();
    write_state("code", "b", std::nullopt);
    ASSERT_TRUE(eventually([&] { return d.err().find("Tracking error: refused") != std::string::npos; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(open_row_of("code", "a")) << "the old row was closed without a new one";
    conn.exec("DROP TRIGGER refuse");
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "b"); })) << d.err();
    d.signal(SIGTERM);
    ASSERT_EQ(d.wait(), 0) << d.err();

    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].end, r[1].start);
    // The switch counts from when it was first seen, not from when it could be written.
    EXPECT_LT(std::abs(seconds_between(changed, *parse_timestamp(r[1].start))), 0.15);
}

TEST_F(DaemonProcessTest, StaleSampleStartsNothingAndFrozenFileEndsTheSession) {
    fs::create_directories(data());
    fs::permissions(data(), fs::perms::owner_all); // as the extension makes it: nothing to narrow, nothing logged
    write_state("code", "old", now_utc().plus_seconds(-60));
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return fs::exists(db()) && d.out().empty() && d.err().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(rows().empty());

    const DateTime frozen = now_utc();
    write_state("code", "frozen", frozen);
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "frozen"); })) << d.err();
    // The stamp never moves on: once it is older than the time-out the session ends at it.
    ASSERT_TRUE(eventually([&] {
        const auto r = rows();
        return r.size() == 1 && r[0].end;
    })) << d.err();
    EXPECT_EQ(rows()[0].end, to_storage_timestamp(frozen));
    EXPECT_NE(d.out().find("[Lumivane] tracker idle\n"), std::string::npos);
    d.signal(SIGTERM);
    EXPECT_EQ(d.wait(), 0);
}

TEST_F(DaemonProcessTest, IndefinitePauseAndTimedPauseThatRunsOut) {
    fs::create_directories(data());
    write_settings(R"({"paused_until": "indefinite"})");
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return fs::exists(db()); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(rows().empty());

    // A pause that ends in a second: tracking comes back by itself and the pause is cleared.
    const auto until = now_utc().plus_seconds(1.0);
    std::string until_text = to_storage_timestamp(until);
    until_text.replace(until_text.size() - 1, 1, "+00:00");
    write_settings(R"({"paused_until": ")" + until_text + R"("})");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(rows().empty());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();
    EXPECT_GE(*parse_timestamp(rows()[0].start), until);
    EXPECT_NE(test::read_file(data() / "settings.json").find("\"paused_until\": null"), std::string::npos);

    write_settings(R"({"paused_until": "indefinite"})");
    ASSERT_TRUE(eventually([&] { return rows().size() == 1 && rows()[0].end; })) << d.err();
    EXPECT_NE(d.out().find("[Lumivane] Tracking is paused; ending active session immediately\n"), std::string::npos);
    d.signal(SIGINT);
    EXPECT_EQ(d.wait(), 0);
}

TEST_F(DaemonProcessTest, ExcludedApplicationIsNotRecorded) {
    fs::create_directories(data());
    write_settings(R"({"excluded_applications": ["Slack"]})");
    write_state("slack", "general", std::nullopt);
    Daemon d(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return fs::exists(db()); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(rows().empty());
    write_state("code", "x", std::nullopt);
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); }));
    write_state("Slack", "general", std::nullopt);
    ASSERT_TRUE(eventually([&] { return rows().size() == 1 && rows()[0].end; }));
    EXPECT_NE(d.out().find("[Lumivane] Active app switched to excluded app 'Slack'; ending active session immediately"),
              std::string::npos);
    d.signal(SIGINT);
    EXPECT_EQ(d.wait(), 0);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(DaemonProcessTest, SecondInstanceExitsThreeAndLeavesTheFirstAlone) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    Daemon first(m_dir, fast());
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); }));
    Daemon second(m_dir, fast({"--database", (m_dir / "other.db").string()}), "second");
    EXPECT_EQ(second.wait(), 3);
    EXPECT_EQ(second.err(),
              "[Lumivane] Lumivane tracker is already running. No second tracker instance was started.\n");
    EXPECT_FALSE(fs::exists(m_dir / "other.db"));
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(open_row_of("code", "x"));
    first.signal(SIGINT);
    EXPECT_EQ(first.wait(), 0);
}

TEST_F(DaemonProcessTest, RowLeftOpenBySigkillIsRecoveredAtItsLastHeartbeat) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    {
        Daemon d(m_dir, fast());
        ASSERT_TRUE(eventually([&] {
            const auto r = rows();
            return r.size() == 1 && r[0].heartbeat != r[0].start;
        }));
        d.signal(SIGKILL);
        ASSERT_EQ(d.wait(), 128 + SIGKILL);
    }
    const Row left = rows().at(0);
    ASSERT_FALSE(left.end);
    write_state("firefox", "y", std::nullopt);
    Daemon d(m_dir, fast(), "again");
    ASSERT_TRUE(eventually([&] { return open_row_of("firefox", "y"); }));
    EXPECT_EQ(rows()[0].end, left.heartbeat);
    EXPECT_NE(d.err().find("[Lumivane] Warning: Detected stale session gap from previous run\n"), std::string::npos);
    EXPECT_NE(d.out().find("[Lumivane] Recovered 1 stale session safely\n[Lumivane] Database updated\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(data() / "backups" / "lumivane_auto_backup.db"));
    d.signal(SIGINT);
    EXPECT_EQ(d.wait(), 0);
}

TEST_F(DaemonProcessTest, StopSignalsDuringTheSleepAreSeenWithinAFifthOfASecond) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        test::TempDir dir;
        fs::create_directories(dir / "lumivane");
        test::write_file(dir / "lumivane" / "current_window.json", R"({"app": "code", "title": "x"})");
        Daemon d(dir, {"--interval", "30"});
        ASSERT_TRUE(eventually([&] { return d.out().find("Database updated") != std::string::npos; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // well inside the 30 s sleep
        const DateTime sent = now_utc();
        const auto start = steady_clock::now();
        d.signal(number);
        ASSERT_EQ(d.wait(), 0) << d.err();
        const double seconds = std::chrono::duration<double>(steady_clock::now() - start).count();
        std::printf("signal %d: stopped after %.3f s\n", number, seconds);
        // One slice is 0.2 s; the rest is closing the row and the process ending.
        EXPECT_LT(seconds, 0.2 + 0.25) << "stopped after " << seconds << " s";
        sqlite::Connection conn(dir / "lumivane" / "lumivane.db");
        auto s = conn.prepare("SELECT end_time FROM app_sessions");
        ASSERT_TRUE(s.step());
        const auto end = parse_timestamp(s.column_text(0));
        ASSERT_TRUE(end);
        EXPECT_LT(std::abs(seconds_between(sent, *end)), 0.25);
    }
}

TEST_F(DaemonProcessTest, WakesOncePerSample) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    Daemon d(m_dir, {"--interval", "0.6", "--timeout", "5"});
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();
    // Each time the daemon goes to sleep and is woken counts once.
    const auto before = proc_status(d.pid(), "voluntary_ctxt_switches");
    std::this_thread::sleep_for(std::chrono::milliseconds(3000)); // five samples
    const auto after = proc_status(d.pid(), "voluntary_ctxt_switches");
    ASSERT_TRUE(before && after);
    const double per_sample = static_cast<double>(*after - *before) / 5.0;
    std::printf("wake-ups per sample: %.1f\n", per_sample);
    EXPECT_LT(per_sample, 2.0);
    d.signal(SIGTERM);
    EXPECT_EQ(d.wait(), 0);
}

TEST_F(DaemonProcessTest, HangUpIgnoredAtStartStaysIgnored) {
    fs::create_directories(data());
    write_state("code", "x", std::nullopt);
    // As nohup starts it: the hang-up is ignored, and the child inherits that.
    struct sigaction previous = {};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGHUP, &ignore, &previous);
    Daemon d(m_dir, fast());
    ::sigaction(SIGHUP, &previous, nullptr);
    ASSERT_TRUE(eventually([&] { return open_row_of("code", "x"); })) << d.err();
    d.signal(SIGHUP);
    EXPECT_FALSE(d.wait(0.5)) << "a hang-up stopped a daemon started under nohup";
    EXPECT_TRUE(open_row_of("code", "x"));
    d.signal(SIGINT);
    EXPECT_EQ(d.wait(), 0);
}

} // namespace
} // namespace lumivane

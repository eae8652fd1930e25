#include "services/tracking_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "database/sqlite.h"
#include "services/daily_backup.h"
#include "services/stop_signals.h"
#include "support/temp_dir.h"
#include "utils/lock.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "window_state.h"

namespace lumivane {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(WaitForStopTest, WithoutHandlersTheFlagStillEndsTheWait) {
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    wait_for_stop(&stop, 30.0);
    setter.join();
    // Looked at five times a second when nothing wakes the wait.
    EXPECT_LT(seconds_since(start), 0.5);
}

TEST(WaitForStopTest, AnIntervalOfCenturiesIsWaitedNotSkipped) {
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    wait_for_stop(&stop, 1e12);
    setter.join();
    EXPECT_GE(seconds_since(start), 0.09);
}

TEST(WaitForStopTest, WaitsTheTimeOrEndsAtOnceOnAStop) {
    static std::atomic<bool> stop{false};
    install_stop_signal_handlers(stop);

    auto start = std::chrono::steady_clock::now();
    wait_for_stop(&stop, 0.15);
    EXPECT_GE(seconds_since(start), 0.15);
    EXPECT_LT(seconds_since(start), 1.0);

    // A stop signal in the middle of a long wait ends it there.
    if (test::kOnWindows) {
        GTEST_SKIP() << "Windows stops a daemon by a console event, which a test under CTest cannot send "
                        "itself; wine_daemon_check.sh sends the daemon a real Ctrl+C";
    }
    start = std::chrono::steady_clock::now();
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::raise(SIGTERM);
    });
    wait_for_stop(&stop, 30.0);
    const double waited = seconds_since(start);
    signaller.join();
    EXPECT_TRUE(stop.load());
    EXPECT_LT(waited, 0.5);

    // Once stopped, a wait returns at once.
    start = std::chrono::steady_clock::now();
    wait_for_stop(&stop, 30.0);
    EXPECT_LT(seconds_since(start), 0.05);
}

// Gives scripted results; once they run out, sets the stop flag and gives the last again.
class ScriptedProvider : public WindowStateProvider {
public:
    ScriptedProvider(std::deque<WindowStateReadResult> script, std::atomic<bool>& stop)
        : m_script(std::move(script)), m_stop(stop) {}
    WindowStateReadResult get_window_state() override {
        ++calls;
        if (on_call) {
            on_call(calls);
        }
        WindowStateReadResult r = m_script.front();
        if (m_script.size() > 1) {
            m_script.pop_front();
        } else {
            m_stop = true;
        }
        return r;
    }
    int calls = 0;
    std::function<void(int)> on_call;

private:
    std::deque<WindowStateReadResult> m_script;
    std::atomic<bool>& m_stop;
};

WindowStateReadResult state(const char* app) {
    return WindowStateReadResult::of({app, "t", ""});
}
WindowStateReadResult error(const char* text) {
    return WindowStateReadResult::failure(text);
}
WindowStateReadResult no_text() {
    return {};
}

const DateTime kT0 = *parse_timestamp("2024-05-01T10:00:00Z");

class ServiceTest : public ::testing::Test {
protected:
    ServiceTest()
        : m_data_home(m_dir.path()), m_now(std::make_shared<DateTime>(kT0)),
          m_settings(m_dir / "settings.json", clock()) {}

    Clock clock() const {
        return [now = m_now] { return *now; };
    }
    // Sleeping moves the fake clock on.
    TrackingServiceHooks hooks() {
        return {[this](double s) {
                    *m_now = m_now->plus_seconds(s);
                    slept += s;
                },
                clock(), &m_settings};
    }
    std::filesystem::path db() const { return m_dir / "lumivane.db"; }

    // Runs the loop and returns its log lines (standard output then standard error).
    std::pair<std::string, std::string> run(ScriptedProvider& provider, double interval = 3.0) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        try {
            run_tracking_service(interval, std::nullopt, db(), &stop, 10.0, &provider, hooks());
        } catch (...) {
            ::testing::internal::GetCapturedStdout();
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        std::string out = ::testing::internal::GetCapturedStdout();
        return {out, ::testing::internal::GetCapturedStderr()};
    }

    test::TempDir m_dir;
    test::ScopedDataHome m_data_home;
    std::shared_ptr<DateTime> m_now;
    SettingsManager m_settings;
    std::atomic<bool> stop{false};
    double slept = 0;
};

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST_F(ServiceTest, IntervalMustBePositive) {
    ScriptedProvider provider({state("code")}, stop);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            run_tracking_service(bad, std::nullopt, db(), &stop, 10.0, &provider, hooks());
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "interval_sec must be positive");
        }
    }
    EXPECT_EQ(provider.calls, 0);
}

TEST_F(ServiceTest, StopBeforeFirstSampleTakesNoneAndReleasesEverything) {
    ScriptedProvider provider({state("code")}, stop);
    stop = true;
    run(provider);
    EXPECT_EQ(provider.calls, 0);
    LumivaneInstanceLock lock(default_lock_path());
    EXPECT_TRUE(lock.acquire());
    SQLiteSessionStore store(db());
    store.initialize();
    EXPECT_FALSE(store.active_session_exists());
}

TEST_F(ServiceTest, SessionIsClosedWhenTheLoopEnds) {
    ScriptedProvider provider({state("code"), state("code"), state("code")}, stop);
    run(provider);
    sqlite::Connection conn(db());
    auto s = conn.prepare("SELECT start_time, end_time, duration_seconds FROM app_sessions");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column_text(0), "2024-05-01T10:00:00Z");
    // Three samples, three sleeps of 3 s (the last one cut short by nothing: the flag is set
    // by the third sample, so its sleep is skipped).
    EXPECT_EQ(s.column_text(1), to_storage_timestamp(kT0.plus_seconds(slept)));
    EXPECT_FALSE(s.step());
}

TEST_F(ServiceTest, SamplesFurtherApartThanTheTimeoutExtendOneSession) {
    // One window in use throughout, sampled every 30 s with the default 10 s time-out.
    ScriptedProvider provider({state("code"), state("code"), state("code")}, stop);
    run(provider, 30.0);
    sqlite::Connection conn(db());
    auto s = conn.prepare("SELECT start_time, duration_seconds FROM app_sessions");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column_text(0), "2024-05-01T10:00:00Z");
    EXPECT_EQ(s.column_int64(1), 60);
    EXPECT_FALSE(s.step()) << "the session was cut at every sample";
}

// A daemon started without --interval takes its interval from the dashboard's choice, read
// again after every sample, with a time-out that stays well above it.
TEST_F(ServiceTest, WithoutAGivenIntervalTheSettingSetsIt) {
    SettingsManager dashboard(m_dir / "settings.json", clock());
    // Each change gets a modification time of its own, a second after the last (near the real
    // time: a time centuries away did not take under Wine).
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    const auto choose = [&](SettingsValue value, int step) {
        ASSERT_TRUE(dashboard.set("tracking_interval_seconds", std::move(value)));
        std::filesystem::last_write_time(m_dir / "settings.json", base + std::chrono::seconds(step));
    };
    const struct {
        SettingsValue chosen;
        double wait;
    } steps[] = {{10, 10.0}, {10, 10.0}, {0, 3.0}, {"5", 3.0}, {61, 3.0}, {1, 1.0}, {5, 5.0}, {true, 3.0}};
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        std::filesystem::remove(db());
        stop = false;
        std::deque<WindowStateReadResult> script(std::size(steps) + 1, state("code"));
        ScriptedProvider provider(script, stop);
        provider.on_call = [&](int call) {
            if (call <= static_cast<int>(std::size(steps))) {
                choose(steps[call - 1].chosen, call);
            }
        };
        std::vector<double> waits;
        TrackingServiceHooks h = hooks();
        h.interval_from_settings = follow;
        h.sleep = [&](double s) {
            *m_now = m_now->plus_seconds(s);
            waits.push_back(s);
        };
        ::testing::internal::CaptureStdout();
        run_tracking_service(3.0, std::nullopt, db(), &stop, 10.0, &provider, h);
        const std::string out = ::testing::internal::GetCapturedStdout();

        ASSERT_EQ(waits.size(), std::size(steps));
        for (std::size_t i = 0; i < waits.size(); ++i) {
            EXPECT_DOUBLE_EQ(waits[i], follow ? steps[i].wait : 3.0) << i;
        }
        EXPECT_EQ(occurrences(out, "[Lumivane] Sampling every 10 seconds\n"), follow ? 1u : 0u) << out;
        // Samples ten seconds apart under a ten-second time-out are still one session.
        sqlite::Connection conn(db());
        auto rows = conn.prepare("SELECT COUNT(*) FROM app_sessions");
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.column_int64(0), 1);
    }
}

// While the interval follows the setting, the default time-out grows to three intervals; a
// time-out given on the command line is used as given.
TEST_F(ServiceTest, GivenTimeoutIsNotRaisedByTheSettingsInterval) {
    ASSERT_TRUE(m_settings.set("tracking_interval_seconds", 10));
    const struct {
        bool given;
        double timeout;
        double end; // seconds after the first sample
    } cases[] = {{true, 4.0, 0.0}, {false, 10.0, 20.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::filesystem::remove(db());
        stop = false;
        *m_now = kT0;
        // One sample, then none for twenty seconds.
        ScriptedProvider provider({state("code"), error("gone"), error("gone")}, stop);
        TrackingServiceHooks h = hooks();
        h.interval_from_settings = true;
        h.timeout_given = c.given;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        run_tracking_service(3.0, std::nullopt, db(), &stop, c.timeout, &provider, h);
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        sqlite::Connection conn(db());
        auto s = conn.prepare("SELECT end_time FROM app_sessions");
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.column_text(0), to_storage_timestamp(kT0.plus_seconds(c.end)));
    }
}

TEST_F(ServiceTest, InputErrorsAreReportedOncePerChange) {
    std::deque<WindowStateReadResult> script(10, error("Window state file not available: x"));
    script.push_back(state("code"));
    script.push_back(error("Window state file not available: x"));
    script.push_back(no_text());
    script.push_back(no_text());
    ScriptedProvider provider(script, stop);
    const auto [out, err] = run(provider);
    EXPECT_EQ(occurrences(err, "[Lumivane] Warning: Window state file not available: x\n"), 2u) << err;
    EXPECT_EQ(occurrences(out, "[Lumivane] Window state input recovered\n"), 1u) << out;
    EXPECT_EQ(occurrences(err, "[Lumivane] Warning: No valid window state available\n"), 1u) << err;
    EXPECT_LT(err.find("not available"), err.rfind("not available"));
}

TEST_F(ServiceTest, RecoveredRowsAreCounted) {
    for (int open_rows : {1, 2}) {
        SCOPED_TRACE(open_rows);
        std::filesystem::remove(db());
        {
            sqlite::Connection conn(db());
            conn.exec("CREATE TABLE app_sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, app_name TEXT NOT NULL, "
                      "window_title TEXT, start_time TEXT NOT NULL, end_time TEXT, duration_seconds INTEGER, "
                      "last_heartbeat_time TEXT)");
            for (int i = 0; i < open_rows; ++i) {
                conn.exec("INSERT INTO app_sessions (app_name, start_time) VALUES ('a', '2024-05-01T09:00:00Z')");
            }
        }
        stop = true;
        ScriptedProvider provider({state("code")}, stop);
        const auto [out, err] = run(provider);
        EXPECT_NE(err.find("[Lumivane] Warning: Detected stale session gap from previous run\n"), std::string::npos);
        const std::string line = open_rows == 1 ? "[Lumivane] Recovered 1 stale session safely\n"
                                                : "[Lumivane] Recovered 2 stale sessions safely\n";
        EXPECT_NE(out.find(line + "[Lumivane] Database updated\n"), std::string::npos) << out;
        stop = false;
    }
}

TEST_F(ServiceTest, ErrorWhileHandlingASampleIsLoggedAndTheLoopGoesOn) {
    ScriptedProvider provider({state("code"), state("code"), state("code")}, stop);
    provider.on_call = [this](int call) {
        sqlite::Connection conn(db());
        if (call == 1) {
            conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON app_sessions BEGIN SELECT RAISE(ABORT, 'refused'); END");
        } else if (call == 2) {
            conn.exec("DROP TRIGGER refuse");
        }
    };
    const auto [out, err] = run(provider);
    EXPECT_NE(err.find("[Lumivane] Error: Tracking error: refused\n"), std::string::npos) << err;
    EXPECT_EQ(occurrences(out, "tracker resumed"), 2u) << out;
}

TEST_F(ServiceTest, ProviderThatThrowsCountsAsNoSampleAndTheLoopGoesOn) {
    ScriptedProvider provider({state("code"), state("code"), state("code")}, stop);
    provider.on_call = [](int call) {
        if (call == 2) {
            throw std::bad_alloc();
        }
    };
    const auto [out, err] = run(provider);
    EXPECT_NE(err.find("[Lumivane] Warning: Window state could not be read: std::bad_alloc\n"), std::string::npos)
        << err;
    EXPECT_NE(out.find("[Lumivane] Window state input recovered\n"), std::string::npos) << out;
    EXPECT_EQ(provider.calls, 4);
}

TEST_F(ServiceTest, WriteAheadLogReachesTheDatabaseFileWithinAQuarterOfAnHour) {
    std::deque<WindowStateReadResult> script(320, state("code"));
    ScriptedProvider provider(script, stop);
    const auto alone = m_dir / "database-file-alone.db";
    provider.on_call = [&](int call) {
        if (call == 303) { // 906 s in: what a log deleted now would leave behind
            std::filesystem::copy_file(db(), alone);
        }
    };
    run(provider);
    sqlite::Connection conn(alone);
    auto s = conn.prepare("SELECT last_heartbeat_time FROM app_sessions");
    ASSERT_TRUE(s.step());
    EXPECT_GE(seconds_between(kT0, *parse_timestamp(s.column_text(0))), 897.0);
}

TEST(DailyBackupTest, DueADayAfterTheLastAttemptAndAfterAClockSetBack) {
    DailyBackup backup(kT0);
    int refreshes = 0;
    const auto refresh = [&] {
        ++refreshes;
        return refreshes != 2; // the second attempt fails, and still counts
    };
    const auto at = [](double hours) { return kT0.plus_seconds(hours * 3600); };
    EXPECT_FALSE(backup.run_if_due(true, at(23.9), refresh));
    EXPECT_FALSE(backup.run_if_due(false, at(30), refresh)); // switched off
    EXPECT_TRUE(backup.run_if_due(true, at(31), refresh));   // due since hour 24
    EXPECT_TRUE(backup.run_if_due(true, at(55), refresh));
    EXPECT_FALSE(backup.run_if_due(true, at(60), refresh));
    EXPECT_FALSE(backup.run_if_due(true, at(10), refresh)); // the clock went back: a day from now
    EXPECT_FALSE(backup.run_if_due(true, at(33.9), refresh));
    EXPECT_TRUE(backup.run_if_due(true, at(34), refresh));
    EXPECT_EQ(refreshes, 3);
}

std::int64_t backup_rows(const std::filesystem::path& database) {
    sqlite::Connection copy(database.parent_path() / "backups" / "lumivane_auto_backup.db",
                            sqlite::Connection::Mode::ReadOnly);
    auto count = copy.prepare("SELECT COUNT(*) FROM app_sessions");
    return count.step() ? count.column_int64(0) : -1;
}

TEST_F(ServiceTest, RollingBackupIsRefreshedEveryDayWhileSwitchedOn) {
    // 50 samples an hour apart: copies at the start and 24 and 48 hours later.
    m_settings.set("enable_debug_logging", true);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        std::filesystem::remove_all(m_dir / "backups");
        std::filesystem::remove(db());
        *m_now = kT0;
        stop = false;
        m_settings.set("auto_backup_daily", on);
        std::deque<WindowStateReadResult> script;
        for (int i = 0; i < 50; ++i) {
            script.push_back(state(i % 2 == 0 ? "code" : "gimp"));
        }
        ScriptedProvider provider(script, stop);
        const auto [out, err] = run(provider, 3600.0);
        EXPECT_EQ(occurrences(out, "[Lumivane] Debug: Daily rolling backup refreshed\n"), on ? 2u : 0u) << out;
        // Every sample starts a row; the copy 48 hours in holds the rows of the samples up to then.
        EXPECT_EQ(backup_rows(db()), on ? 49 : 0);
    }
    set_debug_logging(false);
}

// An older version's file: 4,096-byte pages in write-ahead mode, one closed row.
void make_older_file(const std::filesystem::path& path) {
    sqlite::Connection db(path);
    db.exec("PRAGMA page_size=4096");
    db.exec("PRAGMA journal_mode=WAL");
    db.exec(schema::kCreateTable);
    db.exec("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
            "last_heartbeat_time) VALUES ('old', '', '2024-04-30T10:00:00Z', '2024-04-30T10:01:00Z', 60, "
            "'2024-04-30T10:01:00Z')");
}

std::int64_t page_size_of(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    return db.query_int("PRAGMA page_size");
}

TEST_F(ServiceTest, OlderFileGetsTheSmallerPagesOnceNoSessionIsOpen) {
    make_older_file(db());
    // Tracked for a while, then away (the session ends after the 10-s time-out), then back.
    std::deque<WindowStateReadResult> script(5, state("code"));
    script.insert(script.end(), 6, error("gone"));
    script.insert(script.end(), 3, state("code"));
    ScriptedProvider provider(script, stop);
    std::vector<std::int64_t> sizes; // at each sample, before it is handled
    provider.on_call = [&](int) { sizes.push_back(page_size_of(db())); };
    const auto [out, err] = run(provider);

    // The session seen last at sample 5 (12 s in) ends at sample 9 (24 s in), past the time-out.
    const std::vector<std::int64_t> expected = {4096, 4096, 4096, 4096, 4096, 4096, 4096,
                                                4096, 4096, 2048, 2048, 2048, 2048, 2048};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(occurrences(out, "[Lumivane] Database rewritten with 2048-byte pages (it had 4096)"), 1u) << out;
    sqlite::Connection conn(db());
    EXPECT_EQ(conn.query_int("SELECT count(*) FROM app_sessions"), 3);
    EXPECT_EQ(conn.query_int("SELECT count(*) FROM app_sessions WHERE end_time IS NULL"), 0);
    EXPECT_EQ(backup_rows(db()), 2) << "the copy taken just before the move";
}

TEST_F(ServiceTest, PageMoveWhileTheDashboardHasTheFileOpenIsTriedAgainFiveMinutesLater) {
    make_older_file(db());
    // One sample a minute; from the second on nothing is tracked.
    std::deque<WindowStateReadResult> script(1, state("code"));
    script.insert(script.end(), 9, error("gone"));
    ScriptedProvider provider(script, stop);
    std::optional<sqlite::Connection> dashboard;
    std::vector<std::int64_t> sizes;
    provider.on_call = [&](int call) {
        if (call == 1) {
            dashboard.emplace(db());
            dashboard->query_int("SELECT count(*) FROM app_sessions"); // holds the file from now on
        }
        if (call == 4) {
            dashboard.reset();
        }
        sizes.push_back(page_size_of(db()));
    };
    run(provider, 60.0);
    // Refused at the quiet sample 2 (one minute in), due again at sample 7 (six minutes in).
    const std::vector<std::int64_t> expected = {4096, 4096, 4096, 4096, 4096, 4096, 4096, 2048, 2048, 2048};
    EXPECT_EQ(sizes, expected);
}

TEST_F(ServiceTest, DebugLinesFollowTheSettingAndLeaveTitlesOut) {
    ScriptedProvider provider({state("code"), error("gone"), state("code"), state("code")}, stop);
    provider.on_call = [this](int call) {
        if (call == 2) {
            test::write_file(m_dir / "settings.json", R"({"enable_debug_logging": true})");
        }
    };
    const auto [out, err] = run(provider);
    set_debug_logging(false);
    // Switched on while the second sample was handled: the two samples after it are logged, by
    // their application alone.
    EXPECT_EQ(occurrences(out, "[Lumivane] Debug: Sample: code\n"), 2u) << out;
    EXPECT_EQ(occurrences(out, "[Lumivane] Debug: "), 2u) << out;
}

TEST_F(ServiceTest, LockHeldByAnotherDaemonRaisesAfterRetrying) {
    LumivaneInstanceLock other(default_lock_path());
    ASSERT_TRUE(other.acquire());
    ScriptedProvider provider({state("code")}, stop);
    try {
        run(provider);
        ADD_FAILURE() << "second daemon ran";
    } catch (const LumivaneAlreadyRunningError& e) {
        EXPECT_STREQ(e.what(), "Lumivane tracker is already running. No second tracker instance was started.");
    }
    EXPECT_DOUBLE_EQ(slept, 0.5);
    EXPECT_EQ(provider.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(db()));
}

TEST_F(ServiceTest, LockHeldForAnInstantByAProbeDoesNotStopTheDaemon) {
    auto probe = std::make_unique<LumivaneInstanceLock>(default_lock_path());
    ASSERT_TRUE(probe->acquire());
    stop = true;
    ScriptedProvider provider({state("code")}, stop);
    TrackingServiceHooks h = hooks();
    int sleeps = 0;
    h.sleep = [&](double) {
        if (++sleeps == 2) {
            probe.reset(); // the probe lets go
        }
    };
    ::testing::internal::CaptureStdout();
    EXPECT_NO_THROW(run_tracking_service(3.0, std::nullopt, db(), &stop, 10.0, &provider, h));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(sleeps, 2);
    EXPECT_TRUE(std::filesystem::exists(db()));
}

TEST_F(ServiceTest, DatabaseThatCannotBeSetUpIsRaised) {
    test::write_file(db(), std::string(4096, 'x'));
    ScriptedProvider provider({state("code")}, stop);
    EXPECT_THROW(run(provider), sqlite::Error);
    EXPECT_EQ(provider.calls, 0);
}

} // namespace
} // namespace lumivane

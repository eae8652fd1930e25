/*
 * Drives the session tracker with a hand-moved clock and checks the rows it leaves in a real
 * SQLite database in a temporary folder. Tests go through TrackerFixture, which sets the clock
 * before it calls the tracker; the tracker writes through FlakyStore, which can wait, throw or
 * pass the call on; rows() then reads the table back. The rules are scripted as lists of steps
 * with expected rows, the log tests compare captured output, and the failure tests switch
 * FlakyStore's flags between samples. Times are seconds after kT0.
 */
#include "tracker/session_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "database/sqlite.h"
#include "support/temp_dir.h"
#include "utils/settings.h"

namespace lumivane {
namespace {

// Second zero of the tests: at_seconds(42) is 10:00:42 on that day.
const DateTime kT0 = *parse_timestamp("2024-05-01T10:00:00Z");

DateTime at_seconds(double s) {
    return kT0.plus_seconds(s);
}
// The text form the database holds, so expected rows can be compared with stored ones as plain
// strings.
std::string stamp(double s) {
    return to_storage_timestamp(at_seconds(s));
}

// A store that can be told to fail, over a real one on a temporary database.
class FlakyStore : public SessionStore {
public:
    explicit FlakyStore(SQLiteSessionStore& real) : m_real(real) {}
    // Each flag holds until a test clears it. The exception is thrown before m_real is called, so
    // a failed write leaves the database as it was.
    bool fail_start = false, fail_heartbeat = false, fail_end = false;
    std::function<void()> before_write; // runs first in every write (a wait on a lock)

    std::int64_t start_session(std::string_view a, std::string_view t, std::string_view s) override {
        wait();
        if (fail_start) {
            throw std::runtime_error("database is locked");
        }
        return m_real.start_session(a, t, s);
    }
    bool record_heartbeat(std::int64_t id, std::string_view t) override {
        wait();
        if (fail_heartbeat) {
            throw std::runtime_error("database is locked");
        }
        // Counted just before the call is passed on, whatever m_real then returns; a heartbeat
        // that throws here or in before_write is not counted.
        ++heartbeats;
        return m_real.record_heartbeat(id, t);
    }
    int heartbeats = 0; // written
    bool end_session(std::int64_t id, std::string_view t, std::int64_t d) override {
        wait();
        if (fail_end) {
            throw std::runtime_error("database is locked");
        }
        return m_real.end_session(id, t, d);
    }
    std::int64_t switch_session(std::int64_t id, std::string_view end, std::int64_t d, std::string_view a,
                                std::string_view t, std::string_view start) override {
        wait();
        // A switch ends one session and starts another in a single call, so either flag fails it.
        // Tests of a window change therefore need to set only fail_end.
        if (fail_end || fail_start) {
            throw std::runtime_error("database is locked");
        }
        return m_real.switch_session(id, end, d, a, t, start);
    }

private:
    // The hook may move the clock, and it may throw; then the exception leaves the write before
    // the flags or the real store are reached.
    void wait() {
        if (before_write) {
            before_write();
        }
    }

    // Not owned: the real store has to outlive this one, which TrackerFixture ensures by declaring
    // it first.
    SQLiteSessionStore& m_real;
};

// One row of app_sessions as the tests compare it. The id is left out, so expectations name
// sessions by their order and content only.
struct StoredRow {
    std::string app;
    std::string title;
    std::string start;
    std::optional<std::string> end; // none: still open
    std::optional<std::int64_t> duration;
    std::optional<std::string> heartbeat;
    // Compares all six fields, so a wrong heartbeat fails a test even when start and end are
    // right.
    friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

// GoogleTest finds this by the argument's namespace and prints readable rows when a comparison
// fails, instead of raw bytes.
void PrintTo(const StoredRow& r, std::ostream* os) {
    *os << "{" << r.app << ", " << r.title << ", " << r.start << " .. " << r.end.value_or("open") << ", "
        << (r.duration ? std::to_string(*r.duration) : "-") << "s, hb " << r.heartbeat.value_or("null") << "}";
}

// A session still running has neither end nor duration; `heartbeat` is the last time expected to
// have been written to it.
StoredRow open_row(const char* app, const char* title, double start, double heartbeat) {
    return {app, title, stamp(start), std::nullopt, std::nullopt, stamp(heartbeat)};
}
// The heartbeat is expected to equal the end, so ending a session must move it too: after a
// heartbeat at 3 and a close at 7, the row shows 7 in both. The duration is cut to whole seconds.
StoredRow closed_row(const char* app, const char* title, double start, double end) {
    return {app, title, stamp(start), stamp(end), static_cast<std::int64_t>(end - start), stamp(end)};
}

// A tracker with its own folder, database, settings and clock, so tests share no state. The
// tracker sees only the FlakyStore, never the SQLite store behind it.
class TrackerFixture {
public:
    explicit TrackerFixture(double timeout = 10.0)
        : m_now(std::make_shared<DateTime>(kT0)), m_store(m_dir / "lumivane.db"), m_flaky(m_store),
          m_settings(m_dir / "settings.json", clock()), m_tracker(m_flaky, timeout, m_settings, clock()) {
        // Runs after all members are built, so the tracker is constructed over a store that is not
        // initialized yet and gets its first sample only afterwards.
        m_store.initialize();
    }

    Clock clock() const {
        // The shared pointer is copied into the function, so the settings and the tracker read the
        // very time that set_time() changes, and it stays alive as long as a clock does.
        return [now = m_now] { return *now; };
    }
    void set_time(double seconds) { *m_now = at_seconds(seconds); }
    // Read back by the hooks and loops of the lock tests, because a before_write hook can move the
    // clock on in the middle of a sample.
    double time() const { return seconds_between(kT0, *m_now); }

    // `now` is when the tracker handles the sample, `sample_time` the stamp the sample carries;
    // their difference is its age. Without a sample time the stamp is an empty string.
    void sample(double now, const char* app, const char* title, std::optional<double> sample_time) {
        set_time(now);
        m_tracker.process_window_state({app, title, sample_time ? stamp(*sample_time) : std::string()});
    }
    void sample_text(double now, const char* app, const char* title, const std::string& stamp_text) {
        set_time(now);
        m_tracker.process_window_state({app, title, stamp_text});
    }
    void tick(double now) {
        set_time(now);
        m_tracker.process_idle_tick();
    }
    void close(double now) {
        set_time(now);
        m_tracker.close_active_session();
    }

    // Reads through a connection of its own, so it shows what the database holds and not what the
    // tracker remembers. The order by id makes the result comparable with a list of expected
    // sessions.
    std::vector<StoredRow> rows() {
        sqlite::Connection db(m_dir / "lumivane.db");
        auto s = db.prepare("SELECT app_name, window_title, start_time, end_time, duration_seconds, "
                            "last_heartbeat_time FROM app_sessions ORDER BY id");
        std::vector<StoredRow> out;
        while (s.step()) {
            out.push_back({s.column_text(0), s.column_text(1), s.column_text(2), s.column_text_opt(3),
                           s.is_null(4) ? std::nullopt : std::optional(s.column_int64(4)), s.column_text_opt(5)});
        }
        return out;
    }
    // Deletes behind the tracker's back: it still believes its session has a row.
    void delete_all_rows() { sqlite::Connection(m_dir / "lumivane.db").exec("DELETE FROM app_sessions"); }

    SessionTracker& tracker() { return m_tracker; }
    SettingsManager& settings() { return m_settings; }
    FlakyStore& store() { return m_flaky; }

private:
    // The order of the members matters. The folder and the time come first because the
    // initializers after them use both; destruction runs backwards, so the tracker goes before the
    // stores it refers to and the folder is removed last, when the database is closed.
    test::TempDir m_dir;
    std::shared_ptr<DateTime> m_now;
    SQLiteSessionStore m_store;
    FlakyStore m_flaky;
    SettingsManager m_settings;
    SessionTracker m_tracker;
};

// --- Rules as scripted cases ---------------------------------------------------------

struct Step {
    enum Kind { Sample, NoStamp, Tick, Close, Pause, PauseMinutes, Resume, Exclude } kind;
    double now;
    const char* app = "";
    const char* title = "";
    double sample_time = 0; // Sample: the stamp; PauseMinutes: the minutes
};

Step sample(double now, const char* app, const char* title, double sample_time) {
    return {Step::Sample, now, app, title, sample_time};
}
// A sample handled at the moment it was stamped, so its age is 0 and only the gap to the sample
// before matters.
Step fresh(double now, const char* app, const char* title = "t") {
    return sample(now, app, title, now);
}
Step no_stamp(double now, const char* app, const char* title = "t") {
    return {Step::NoStamp, now, app, title};
}
Step tick(double now) {
    return {Step::Tick, now};
}
Step close_at(double now) {
    return {Step::Close, now};
}
Step pause(double now) {
    return {Step::Pause, now};
}
Step pause_minutes(double now, double minutes) {
    // The minutes travel in sample_time, which a pause has no other use for.
    return {Step::PauseMinutes, now, "", "", minutes};
}
Step resume(double now) {
    return {Step::Resume, now};
}
// An exclusion takes effect on settings only; a session of that app is affected when a later step
// reaches the tracker.
Step exclude(const char* app) {
    return {Step::Exclude, 0, app};
}

struct RuleCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<Step> steps;
    std::vector<StoredRow> expected;
    // Seconds. The expectations below are worked out for 10 unless a case gives its own value
    // after its rows.
    double timeout = 10.0;
    double interval = 0.0; // the loop's sampling interval, when the case sets one
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class TrackerRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TrackerRulesTest, RowsAfterSteps) {
    const RuleCase& c = GetParam();
    TrackerFixture f(c.timeout);
    // Set for each case, also when it is 0, before the first step runs.
    f.tracker().set_sample_interval(c.interval);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Sample:
            f.sample(s.now, s.app, s.title, s.sample_time);
            break;
        case Step::NoStamp:
            f.sample(s.now, s.app, s.title, std::nullopt);
            break;
        case Step::Tick:
            f.tick(s.now);
            break;
        case Step::Close:
            f.close(s.now);
            break;
        case Step::Pause:
            // Pausing only changes the settings. The open session ends when the next sample or
            // tick reaches the tracker, which is why a pause at 2 followed by a sample at 3 gives
            // an end at 3.
            f.set_time(s.now);
            f.settings().pause_tracking();
            break;
        case Step::PauseMinutes:
            // The clock must be set first, since the pause is counted from it: one minute from 1
            // runs out at 61, so the sample at 30 is dropped and the one at 61.5 is recorded.
            f.set_time(s.now);
            f.settings().pause_tracking(s.sample_time);
            break;
        case Step::Resume:
            f.set_time(s.now);
            f.settings().resume_tracking();
            break;
        case Step::Exclude:
            f.settings().add_excluded_application(s.app);
            break;
        }
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    // The whole table is compared, so an extra row fails a case as much as a missing or wrong one.
    EXPECT_EQ(f.rows(), c.expected);
}

// The numbers sit close to the limits. With a time-out of 10, a sample handled at 15.9 with stamp
// 5 still extends, while at 16 its age of 11 ends the session at 5. With an interval of 30 added,
// a gap of 30 continues the session and one of 41 (30 to 71) splits it. A close 4 s after the
// heartbeat ends at the close, one 60 s after it at the heartbeat. Exclusion ignores case ("Slack"
// covers "slack"), but sessions of "Firefox" and "firefox" are distinct.
INSTANTIATE_TEST_SUITE_P(
    Rules, TrackerRulesTest,
    ::testing::Values(
        RuleCase{"heartbeats_extend_one_row",
                 {fresh(0, "code"), fresh(3, "code"), fresh(6, "code")},
                 {open_row("code", "t", 0, 6)}},
        RuleCase{"app_change_ends_and_starts_at_same_instant",
                 {fresh(0, "firefox"), fresh(40, "firefox"), fresh(42, "code")},
                 {closed_row("firefox", "t", 0, 42), open_row("code", "t", 42, 42)},
                 60},
        RuleCase{"title_change_is_a_new_session",
                 {fresh(0, "thunderbird", "Inbox"), fresh(3, "thunderbird", "Inbox (2)")},
                 {closed_row("thunderbird", "Inbox", 0, 3), open_row("thunderbird", "Inbox (2)", 3, 3)}},
        RuleCase{"case_of_identifier_counts",
                 {fresh(0, "Firefox"), fresh(3, "firefox")},
                 {closed_row("Firefox", "t", 0, 3), open_row("firefox", "t", 3, 3)}},
        RuleCase{"identifier_and_title_trimmed_empty_is_unknown",
                 {fresh(0, "  ", " Inbox "), fresh(3, "", "Inbox")},
                 {open_row("Unknown", "Inbox", 0, 3)}},
        RuleCase{"sample_10_9_seconds_old_still_extends",
                 {fresh(0, "code"), fresh(5, "code"), sample(15.9, "code", "t", 5)},
                 {open_row("code", "t", 0, 5)}},
        RuleCase{"sample_11_seconds_old_is_stale_and_ends_at_heartbeat",
                 {fresh(0, "code"), fresh(5, "code"), sample(16, "code", "t", 5)},
                 {closed_row("code", "t", 0, 5)}},
        RuleCase{"frozen_file_ends_session_at_its_stamp",
                 {sample(0, "code", "t", 0), sample(3, "code", "t", 0), sample(9, "code", "t", 0),
                  sample(11, "code", "t", 0)},
                 {closed_row("code", "t", 0, 0)}},
        RuleCase{"stale_first_sample_starts_nothing", {sample(20, "code", "t", 0)}, {}},
        RuleCase{"sample_without_stamp_counts_now_and_never_goes_stale",
                 {no_stamp(0, "code"), no_stamp(3, "code"), no_stamp(6, "code")},
                 {open_row("code", "t", 0, 6)}},
        RuleCase{"out_of_order_sample_counts_at_clock",
                 {fresh(10, "code"), sample(12, "code", "t", 5)},
                 {open_row("code", "t", 10, 12)}},
        RuleCase{"stamp_ahead_of_clock_counts_at_clock_and_idle_still_fires",
                 {sample(0, "code", "t", 100), fresh(3, "code"), tick(14)},
                 {closed_row("code", "t", 0, 3)}},
        RuleCase{"fresh_sample_after_gap_ends_at_heartbeat_and_starts_anew",
                 {fresh(0, "code"), fresh(3, "code"), fresh(60, "code")},
                 {closed_row("code", "t", 0, 3), open_row("code", "t", 60, 60)}},
        RuleCase{"other_app_after_gap_does_not_extend_the_old_session",
                 {fresh(0, "code"), fresh(3, "code"), fresh(60, "firefox")},
                 {closed_row("code", "t", 0, 3), open_row("firefox", "t", 60, 60)}},
        RuleCase{"samples_further_apart_than_timeout_extend_one_session",
                 {fresh(0, "code"), fresh(30, "code"), fresh(60, "code")},
                 {open_row("code", "t", 0, 60)},
                 10,
                 30},
        RuleCase{"gap_beyond_interval_and_timeout_still_splits",
                 {fresh(0, "code"), fresh(30, "code"), fresh(71, "code")},
                 {closed_row("code", "t", 0, 30), open_row("code", "t", 71, 71)},
                 10,
                 30},
        RuleCase{"idle_ticks_within_timeout_keep_session",
                 {fresh(0, "code"), tick(3), tick(10.9)},
                 {open_row("code", "t", 0, 0)}},
        RuleCase{"idle_tick_beyond_timeout_ends_at_heartbeat",
                 {fresh(0, "code"), fresh(3, "code"), tick(14)},
                 {closed_row("code", "t", 0, 3)}},
        RuleCase{"close_soon_after_heartbeat_ends_now",
                 {fresh(0, "code"), fresh(3, "code"), close_at(7)},
                 {closed_row("code", "t", 0, 7)}},
        RuleCase{"close_long_after_heartbeat_ends_at_heartbeat",
                 {fresh(0, "code"), fresh(3, "code"), close_at(63)},
                 {closed_row("code", "t", 0, 3)}},
        RuleCase{
            "pause_ends_at_sample_and_resume_starts_anew",
            {fresh(0, "code"), pause(2), fresh(3, "code"), fresh(6, "code"), tick(9), resume(10), fresh(12, "code")},
            {closed_row("code", "t", 0, 3), open_row("code", "t", 12, 12)}},
        RuleCase{"pause_on_idle_tick_ends_at_heartbeat",
                 {fresh(0, "code"), fresh(3, "code"), pause(4), tick(6)},
                 {closed_row("code", "t", 0, 3)}},
        RuleCase{"timed_pause_runs_out",
                 {fresh(0, "code"), pause_minutes(1, 1), fresh(3, "code"), fresh(30, "code"), fresh(61.5, "code")},
                 {closed_row("code", "t", 0, 3), open_row("code", "t", 61.5, 61.5)}},
        RuleCase{"excluded_app_ends_session_and_is_not_recorded",
                 {exclude("Slack"), fresh(0, "code"), fresh(3, "slack"), fresh(6, "slack"), fresh(9, "code")},
                 {closed_row("code", "t", 0, 3), open_row("code", "t", 9, 9)}},
        RuleCase{"empty_app_is_tested_for_exclusion_as_unknown",
                 {exclude("Unknown"), fresh(0, ""), fresh(3, "code")},
                 {open_row("code", "t", 3, 3)}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// --- Log lines -----------------------------------------------------------------------

std::vector<std::string> lines(const std::string& text) {
    // Splits at line ends: "a\nb\n" and "a\nb" both give two lines, an empty line in between is
    // kept, and empty text gives no lines.
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto end = text.find('\n', begin);
        // With no further '\n', `end` is npos and the count becomes huge; substr cuts it to what
        // is left.
        out.push_back(text.substr(begin, end - begin));
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST(TrackerLogTest, AppChangeWritesSevenInfoLines) {
    // The time-out of 60 makes the 42 s between the samples count as use and not as a gap, so the
    // ended session is logged with 42 s.
    TrackerFixture f(60);
    // Runs before the capture starts, which keeps the lines of the first session out of the
    // comparison.
    f.sample(0, "firefox", "t", 0);
    ::testing::internal::CaptureStdout();
    f.sample(42, "code", "t", 42);
    EXPECT_EQ(lines(::testing::internal::GetCapturedStdout()),
              (std::vector<std::string>{"[Lumivane] active app changed", "[Lumivane] session ended",
                                        "[Lumivane] Session ended: firefox (42s)", "[Lumivane] Database updated",
                                        "[Lumivane] session started", "[Lumivane] Session started: code",
                                        "[Lumivane] Database updated"}));
}

TEST(TrackerLogTest, LinesOfIdlePauseExclusionAndOutOfOrder) {
    struct Case {
        const char* name;
        std::function<void(TrackerFixture&)> act;
        std::vector<std::string> out;
        std::vector<std::string> err;
    } cases[] = {
        {"first_sample",
         [](TrackerFixture& f) { f.sample(0, "code", "t", 0); },
         {"[Lumivane] tracker resumed", "[Lumivane] session started", "[Lumivane] Session started: code",
          "[Lumivane] Database updated"},
         {}},
        {"idle",
         [](TrackerFixture& f) {
             f.sample(0, "code", "t", 0);
             ::testing::internal::GetCapturedStdout();
             ::testing::internal::CaptureStdout();
             // 11 s after the only sample is beyond the default time-out of 10. The session ends
             // at its heartbeat, which is also its start, hence "(0s)".
             f.tick(11);
         },
         {"[Lumivane] session ended", "[Lumivane] Session ended: code (0s)", "[Lumivane] Database updated",
          "[Lumivane] tracker idle"},
         {}},
        {"pause_with_nothing_open_logs_nothing",
         [](TrackerFixture& f) {
             // Paused before anything was recorded, so neither the sample nor the tick has a
             // session to end or may start one.
             f.settings().pause_tracking();
             f.sample(0, "code", "t", 0);
             f.tick(3);
         },
         {},
         {}},
        {"pause_with_session",
         [](TrackerFixture& f) {
             f.sample(0, "code", "t", 0);
             f.settings().pause_tracking();
             ::testing::internal::GetCapturedStdout();
             ::testing::internal::CaptureStdout();
             f.sample(2, "code", "t", 2);
         },
         {"[Lumivane] Tracking is paused; ending active session immediately", "[Lumivane] session ended",
          "[Lumivane] Session ended: code (2s)", "[Lumivane] Database updated"},
         {}},
        {"excluded",
         [](TrackerFixture& f) {
             f.settings().add_excluded_application("slack");
             f.sample(0, "code", "t", 0);
             ::testing::internal::GetCapturedStdout();
             ::testing::internal::CaptureStdout();
             // The blanks are trimmed before the exclusion is tested, and the log shows the
             // trimmed name.
             f.sample(1, " slack ", "t", 1);
         },
         {"[Lumivane] Active app switched to excluded app 'slack'; ending active session immediately",
          "[Lumivane] session ended", "[Lumivane] Session ended: code (1s)", "[Lumivane] Database updated"},
         {}},
        {"out_of_order_every_time",
         [](TrackerFixture& f) {
             f.sample(10, "code", "t", 10);
             ::testing::internal::GetCapturedStdout();
             ::testing::internal::CaptureStdout();
             // Stamp 5 lies before the time already counted, 10 for this sample and 12 for the
             // next, so each one warns; the warning is not limited to the first.
             f.sample(12, "code", "t", 5);
             f.sample(13, "code", "t", 5);
         },
         {},
         {"[Lumivane] Warning: Received out-of-order window timestamp; using current clock for safety",
          "[Lumivane] Warning: Received out-of-order window timestamp; using current clock for safety"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerFixture f;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Runs with both streams captured. A case that needs an open session first takes the
        // output so far and restarts the capture, so that `out` lists only the lines of its last
        // action.
        c.act(f);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(::testing::internal::GetCapturedStdout()), c.out);
        EXPECT_EQ(lines(err), c.err);
    }
}

// --- Failures ------------------------------------------------------------------------

class TrackerFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    void TearDown() override {
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
    }
    // Built anew for each test, as GoogleTest creates a fresh object per test.
    TrackerFixture f;
};

TEST_F(TrackerFailureTest, FailedStartLeavesNothingOpenAndNextSampleRetries) {
    f.store().fail_start = true;
    EXPECT_THROW(f.sample(0, "code", "t", 0), std::runtime_error);
    EXPECT_FALSE(f.tracker().active_session());
    f.store().fail_start = false;
    f.sample(3, "code", "t", 3);
    // The row starts at 3 and not at 0: a session whose start could not be written is not made up
    // for later.
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{open_row("code", "t", 3, 3)}));
}

TEST_F(TrackerFailureTest, FailedSwitchHappensWhenItWasSeenOnceTheStoreWorks) {
    f.sample(0, "code", "t", 0);
    f.store().fail_end = true;
    EXPECT_THROW(f.sample(3, "firefox", "t", 3), std::runtime_error);
    ASSERT_TRUE(f.tracker().active_session());
    // Until the switch is written, the tracker goes on reporting the old session, which is the one
    // open in the database.
    EXPECT_EQ(f.tracker().active_session()->app_name, "code");
    EXPECT_THROW(f.sample(6, "firefox", "t", 6), std::runtime_error);
    f.store().fail_end = false;
    // This one sample has to write both the switch at 3, when firefox was first seen, and the
    // heartbeat at 9.
    f.sample(9, "firefox", "t", 9);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 3), open_row("firefox", "t", 3, 9)}));
}

TEST_F(TrackerFailureTest, FailedEndOfAPauseKeepsItsTime) {
    f.sample(0, "code", "t", 0);
    f.store().fail_end = true;
    f.settings().pause_tracking();
    // The end at 3 is fixed by this sample although it cannot be written. Resuming does not undo
    // it: the sample at 9 writes that end and then starts a new session, leaving 3 to 9 uncounted.
    EXPECT_THROW(f.sample(3, "code", "t", 3), std::runtime_error);
    f.settings().resume_tracking();
    f.store().fail_end = false;
    f.sample(9, "code", "t", 9);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 3), open_row("code", "t", 9, 9)}));
}

TEST_F(TrackerFailureTest, FailedHeartbeatKeepsLastHeartbeat) {
    f.sample(0, "code", "t", 0);
    f.store().fail_heartbeat = true;
    EXPECT_THROW(f.sample(3, "code", "t", 3), std::runtime_error);
    // last_heartbeat_at tells what was written, not what was seen, so the failed sample at 3 does
    // not show in it.
    EXPECT_EQ(f.tracker().active_session()->last_heartbeat_at, at_seconds(0));
}

// Writes that fail for longer than the time-out (a locked database, a full disk) are no gap
// between samples: the session covers the time once a write succeeds again.
TEST_F(TrackerFailureTest, HeartbeatsFailingLongerThanTheTimeoutLeaveNoGap) {
    f.sample(0, "code", "t", 0);
    f.store().fail_heartbeat = true;
    // By 15 the last written heartbeat, at 0, is older than the time-out of 10, yet the samples
    // themselves are only 3 s apart.
    for (double t : {3.0, 6.0, 9.0, 12.0, 15.0}) {
        EXPECT_THROW(f.sample(t, "code", "t", t), std::runtime_error);
    }
    f.store().fail_heartbeat = false;
    f.sample(18, "code", "t", 18);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{open_row("code", "t", 0, 18)}));

    // Samples that then stop end the session at the last one seen, written or not.
    f.store().fail_heartbeat = true;
    EXPECT_THROW(f.sample(21, "code", "t", 21), std::runtime_error);
    // 6 s after the last sample seen, so the session stays open.
    f.tick(27);
    EXPECT_TRUE(f.tracker().active_session());
    // 11 s after the sample at 21, so the session ends there. Heartbeats still fail at this point,
    // so the end itself has to bring the row from 18 to 21.
    f.tick(32);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 21)}));
}

// The same when the window changes while writes fail: every window seen keeps its time.
TEST_F(TrackerFailureTest, WindowChangesWhileWritesFailLongerThanTheTimeoutLoseNoTime) {
    f.sample(0, "code", "t", 0);
    f.store().fail_end = true;
    // The switch from code to "a" is first seen at 3 and fails each time, so from here on more
    // than one change is waiting to be written.
    for (double t = 3; t <= 15; t += 3) {
        EXPECT_THROW(f.sample(t, "firefox", "a", t), std::runtime_error);
    }
    for (double t = 18; t <= 30; t += 3) {
        EXPECT_THROW(f.sample(t, "firefox", "b", t), std::runtime_error);
    }
    f.store().fail_end = false;
    // One sample now settles everything: code ends at 3, "a" runs from 3 until "b" was first seen
    // at 18, and "b" is extended to 33.
    f.sample(33, "firefox", "b", 33);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 3), closed_row("firefox", "a", 3, 18),
                                                open_row("firefox", "b", 18, 33)}));
}

// Samples that stop while a change of window is still unwritten end the window changed to.
TEST_F(TrackerFailureTest, EndsWhileAChangeOfWindowIsUnwrittenKeepTheNewWindowsTime) {
    struct Case {
        const char* name;
        std::function<void(TrackerFixture&)> end;
        std::vector<StoredRow> expected;
    };
    // The last sample of "a" is at 12. The tick at 26 comes 14 s later, beyond the time-out, and
    // ends it at 12; the close at 14 is only 2 s later and ends it at 14; the sample under a pause
    // ends it at its own time, 15.
    const Case cases[] = {
        {"idle",
         [](TrackerFixture& t) { t.tick(26); },
         {closed_row("code", "t", 0, 3), closed_row("firefox", "a", 3, 12)}},
        {"shutdown",
         [](TrackerFixture& t) { t.close(14); },
         {closed_row("code", "t", 0, 3), closed_row("firefox", "a", 3, 14)}},
        {"pause",
         [](TrackerFixture& t) {
             t.settings().pause_tracking();
             t.sample(15, "firefox", "a", 15);
         },
         {closed_row("code", "t", 0, 3), closed_row("firefox", "a", 3, 15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so rows of one do not show up in the next.
        TrackerFixture t;
        t.sample(0, "code", "t", 0);
        t.store().fail_end = true;
        for (double at : {3.0, 6.0, 9.0, 12.0}) {
            EXPECT_THROW(t.sample(at, "firefox", "a", at), std::runtime_error);
        }
        t.store().fail_end = false;
        // The store works again, so this single call must first write the waiting switch at 3 and
        // then end the window switched to.
        c.end(t);
        EXPECT_EQ(t.rows(), c.expected);
        EXPECT_FALSE(t.tracker().active_session());
    }
}

// A gap (a suspend) whose end cannot be written: the samples after it still count.
TEST_F(TrackerFailureTest, SamplesAfterAGapCountWhileItsEndCannotBeWritten) {
    f.sample(0, "code", "t", 0);
    f.sample(3, "code", "t", 3);
    f.store().fail_end = true;
    // The jump from 3 to 60 is a gap, so the old session has to end at 3 before a new one can
    // start; that end fails three times.
    for (double t : {60.0, 63.0, 66.0}) {
        EXPECT_THROW(f.sample(t, "code", "t", t), std::runtime_error);
    }
    f.store().fail_end = false;
    f.sample(69, "code", "t", 69);
    // The new session starts at 60, where use was first seen again, and not at 69, where the write
    // succeeded.
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 3), open_row("code", "t", 60, 69)}));
}

// An outage without end keeps only the latest windows seen; the oldest leave a gap.
TEST_F(TrackerFailureTest, WindowsSeenWhileWritesFailAreBounded) {
    f.sample(0, "code", "t", 0);
    f.store().fail_end = true;
    const int changes = 600;
    for (int i = 1; i <= changes; ++i) {
        const std::string title = std::to_string(i);
        // Each sample names a new title, so each adds one more change that cannot be written.
        EXPECT_THROW(f.sample(3.0 * i, "firefox", title.c_str(), 3.0 * i), std::runtime_error);
    }
    f.store().fail_end = false;
    // The same title as the last change, one second later, so this sample only extends that window
    // while it writes out the ones kept.
    f.sample(3.0 * changes + 1, "firefox", std::to_string(changes).c_str(), 3.0 * changes + 1);
    const auto rows = f.rows();
    // 513 is the row of code plus the 512 latest windows, titles 89 to 600. Titles 1 to 88 were
    // dropped.
    ASSERT_EQ(rows.size(), 513u);
    EXPECT_EQ(rows[0], closed_row("code", "t", 0, 3));
    // Starts at 267, while the row before it ends at 3: the dropped windows leave a gap and are
    // not added to a neighbour.
    EXPECT_EQ(rows[1], closed_row("firefox", "89", 3 * 89, 3 * 90));
    EXPECT_EQ(rows.back(), open_row("firefox", "600", 3 * 600, 3 * 600 + 1));
}

// The loop samples once per interval after handling the sample before; another program holds
// the database from 1 s on, and each write waits up to 5 s for it, then fails. The time spent
// waiting is no time away from the window.
TEST_F(TrackerFailureTest, WaitsOnALockedDatabaseAreNoTimeAway) {
    struct Case {
        double interval, timeout, lock_seconds;
    };
    // In the second case a write that waits 5 s puts the samples 5.5 s apart, more than the
    // interval and the time-out together (3.5 s), so a tracker that counted the wait as absence
    // would split the session.
    for (const Case& c : {Case{6, 10, 14}, Case{0.5, 3, 12}, Case{3, 10, 30}, Case{0.5, 1, 6}}) {
        SCOPED_TRACE("interval " + std::to_string(c.interval) + ", time-out " + std::to_string(c.timeout));
        TrackerFixture t(c.timeout);
        t.tracker().set_sample_interval(c.interval);
        const double lock_end = 1 + c.lock_seconds;
        t.store().before_write = [&] {
            if (t.time() >= 1 && t.time() < lock_end) {
                // The wait moves the clock instead of sleeping. In the first case the lock ends at
                // 15: a write at 6 moves the clock to 11 and throws, and the next sample comes at
                // 17.
                const double wait = std::min(5.0, lock_end - t.time());
                t.set_time(t.time() + wait);
                // The comparison is exact because std::min returns the 5.0 itself. A shorter wait
                // means the lock ended in time, and the write goes through.
                if (wait == 5.0) {
                    throw std::runtime_error("database is locked");
                }
            }
        };
        double now = 0;
        // Goes on for three intervals after the lock ends, so that some writes succeed again.
        // Failures before that are expected and swallowed.
        while (now < lock_end + 3 * c.interval) {
            try {
                t.sample(now, "code", "t", now);
            } catch (const std::runtime_error&) {
            }
            // Counted from the clock after the sample was handled, so a wait delays the next
            // sample, as it does in the loop.
            now = t.time() + c.interval;
        }
        const auto rows = t.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].start, stamp(0));
        EXPECT_FALSE(rows[0].end);
        // Shows that the one row was really extended after the lock, and not merely left open from
        // before.
        EXPECT_GT(*parse_timestamp(*rows[0].heartbeat), at_seconds(lock_end));
    }
}

// The screen is locked while another program holds the database: the extension stops writing,
// so a read after a wait that finds the same stamp again, or a stale one, shows that nothing
// was written during the wait. That wait is time away, and the user's return starts a new
// session instead of stretching the old one over the absence.
TEST_F(TrackerFailureTest, WaitsThatAReadShowsNothingWasWrittenInAreTimeAway) {
    struct Case {
        const char* name;
        double interval, lock_end;
        double locked_from, locked_until; // the screen; the extension writes every 3 s otherwise
        std::vector<StoredRow> expected;
    };
    // In the first case the write at 3 fails at 8. The read at 11 finds stamp 3 again, as the
    // screen was locked at 4, so the session ends at 3 and the return at 18 starts another. In the
    // second, the read at 17 finds stamp 6, 11 s old and therefore stale.
    const Case cases[] = {
        {"the same stamp read again", 3, 15, 4, 18, {closed_row("code", "t", 0, 3), open_row("code", "t", 18, 18)}},
        {"a stale stamp", 6, 11, 7, 21, {closed_row("code", "t", 0, 6), open_row("code", "t", 21, 21)}},
        {"both", 3, 15, 4, 21, {closed_row("code", "t", 0, 3), open_row("code", "t", 21, 21)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackerFixture t;
        t.tracker().set_sample_interval(c.interval);
        // Each write waits up to 5 s for the lock, which is held from 1 s on, and fails when
        // the lock outlasts the wait.
        t.store().before_write = [&] {
            if (t.time() >= 1 && t.time() < c.lock_end) {
                const double wait = std::min(5.0, c.lock_end - t.time());
                t.set_time(t.time() + wait);
                if (wait == 5.0) {
                    throw std::runtime_error("database is locked");
                }
            }
        };
        // The stamp the extension has left by `now`: the latest multiple of 3, or, for a time
        // within the screen lock, the last multiple before the lock began. With a lock from 7 to
        // 21, a read at 17 finds 6 and not 15.
        const auto last_written = [&](double now) {
            const double written = std::floor(now / 3) * 3;
            // The small step back excludes a write at the very moment the screen locks, in line
            // with the `>=` in the condition.
            return written >= c.locked_from && written < c.locked_until ? std::floor((c.locked_from - 0.001) / 3) * 3
                                                                        : written;
        };
        // Sampled once per interval after the sample before was handled, up to the first
        // stamp after the return.
        for (double now = 0;; now = t.time() + c.interval) {
            try {
                t.sample(now, "code", "t", last_written(now));
            } catch (const std::runtime_error&) {
            }
            // The only way out of the loop. The stamp and not the clock decides, so in the stale
            // case the last sample is read at 23 with stamp 21, which is where the new session
            // starts.
            if (last_written(now) >= c.locked_until) {
                break;
            }
        }
        EXPECT_EQ(t.rows(), c.expected);
    }
}

// A write during which the wall clock leaps far beyond any wait on a lock slept through a
// suspend: that is time away.
TEST_F(TrackerFailureTest, WriteThatSleptThroughASuspendIsTimeAway) {
    f.sample(0, "code", "t", 0);
    f.store().before_write = [&] {
        f.store().before_write = nullptr;
        f.set_time(3600);
    };
    // The clock shows 3 when this sample arrives and 3600 once its write begins. The write
    // succeeds, so the row is extended to 3 and no further.
    f.sample(3, "code", "t", 3);
    // Only 3 s after the clock's last position but 3600 s after the last sample. The tracker must
    // not excuse the leap as a wait on a lock, so a new session starts here.
    f.sample(3603, "code", "t", 3603);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{closed_row("code", "t", 0, 3), open_row("code", "t", 3603, 3603)}));
}

TEST(TrackerWritesTest, SampleThatMovesNoTimeOnWritesNothing) {
    TrackerFixture f;
    ::testing::internal::CaptureStdout();
    f.sample(0, "code", "t", 0);
    // A file not rewritten for a moment: the same stamp again, which the row holds already.
    for (double now : {3.0, 6.0}) {
        // The stamp stays at 0 while its age grows to 3 and then 6, still within the time-out, so
        // the session stays open without a write.
        f.sample(now, "code", "t", 0);
    }
    f.sample(9, "code", "t", 9);
    ::testing::internal::GetCapturedStdout();
    // Only the sample at 9 moved the time on. Starting the session is not a heartbeat and is not
    // counted.
    EXPECT_EQ(f.store().heartbeats, 1);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{open_row("code", "t", 0, 9)}));
}

TEST_F(TrackerFailureTest, DeletedRowStartsNewSessionAtTheSample) {
    f.sample(0, "code", "t", 0);
    f.delete_all_rows();
    // The heartbeat finds no row to extend, so a new session starts at 3; the time from 0 went
    // with the deleted row and is not restored.
    f.sample(3, "code", "t", 3);
    f.sample(6, "code", "t", 6);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{open_row("code", "t", 3, 6)}));

    // The same on a change of window: there is no row left to end, so only the new session at 9
    // appears and code does not come back.
    f.delete_all_rows();
    f.sample(9, "firefox", "t", 9);
    EXPECT_EQ(f.rows(), (std::vector<StoredRow>{open_row("firefox", "t", 9, 9)}));
}

} // namespace
} // namespace lumivane

#include "gui/pages/settings_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "gui/palette.h"
#include "support/temp_dir.h"
#include "utils/lock.h"

namespace lumivane::settings {
namespace {

namespace fs = std::filesystem;

const std::string kDisconnected = "\u25CF Disconnected";
const std::string kNothing = "\u2014";
const std::string kValidState = R"({"app": "org.gnome.TextEditor", "title": "notes.txt", "timestamp": ""})";

// The status as the Tracking tab finds it on Linux: a real lock file and window-state file in
// a temporary folder, the file's age set through its modification time, and a settable clock.
class LinuxStatusTest : public ::testing::Test {
protected:
    enum class File { Fresh, Stale, Missing, Broken };

    void put_state(File file) {
        if (file == File::Missing) {
            fs::remove(m_state);
            return;
        }
        test::write_file(m_state, file == File::Broken ? std::string("{\"app\": ") : kValidState);
        set_age(file == File::Stale ? 31 : 5);
    }
    void set_age(int seconds) {
        const auto written = std::chrono::system_clock::time_point(std::chrono::microseconds(m_now.utc_micros()) -
                                                                   std::chrono::seconds(seconds));
        fs::last_write_time(m_state, std::chrono::file_clock::from_sys(written));
    }
    void hold_daemon_lock(bool held) {
        m_daemon.reset();
        if (held) {
            m_daemon = std::make_unique<LumivaneInstanceLock>(m_lock);
            ASSERT_TRUE(m_daemon->acquire());
        }
    }
    TrackingStatusRows poll(bool paused = false) {
        const TrackingProbe probe = tracking_probe(
            m_lock, m_state, [this] { return m_now; }, StatusPlatform::Other);
        return tracking_status_rows(observe_tracking(probe, paused, StatusPlatform::Other), StatusPlatform::Other);
    }

    test::TempDir m_dir;
    fs::path m_lock = m_dir / "lumivane.lock";
    fs::path m_state = m_dir / "current_window.json";
    DateTime m_now = *parse_timestamp("2026-03-10T12:00:00Z");
    std::unique_ptr<LumivaneInstanceLock> m_daemon;
};

TEST_F(LinuxStatusTest, LiveOnlyWhileTheDaemonHoldsItsLockAndTheFileIsFresh) {
    const struct {
        bool daemon;
        File file;
        std::string tracking, extension, application, last_update;
        const char* last_update_color;
    } cases[] = {
        {true, File::Fresh, "\u25CF Active", "\u25CF Connected", "org.gnome.TextEditor", "5 seconds ago",
         palette::TEXT_PRIMARY},
        {true, File::Stale, kDisconnected, kDisconnected, kNothing, "31 seconds ago", palette::ORANGE},
        {true, File::Missing, kDisconnected, kDisconnected, kNothing, "Long time ago", palette::TEXT_MUTED},
        {true, File::Broken, kDisconnected, kDisconnected, kNothing, "5 seconds ago", palette::ORANGE},
        // The extension writes its file with no daemon at all: nothing is recorded then.
        {false, File::Fresh, kDisconnected, "\u25CF Connected", "org.gnome.TextEditor", "Daemon not running",
         palette::ORANGE},
        {false, File::Stale, kDisconnected, kDisconnected, kNothing, "Daemon not running", palette::ORANGE},
        {false, File::Missing, kDisconnected, kDisconnected, kNothing, "Daemon not running", palette::ORANGE},
        {false, File::Broken, kDisconnected, kDisconnected, kNothing, "Daemon not running", palette::ORANGE},
    };
    for (const auto& c : cases) {
        hold_daemon_lock(c.daemon);
        put_state(c.file);
        const TrackingStatusRows rows = poll();
        const std::string name = std::string(c.daemon ? "daemon, " : "no daemon, ") + std::to_string(int(c.file));
        EXPECT_EQ(rows.tracking.text, c.tracking) << name;
        EXPECT_EQ(rows.extension.text, c.extension) << name;
        EXPECT_EQ(rows.application.text, c.application) << name;
        EXPECT_EQ(rows.last_update.text, c.last_update) << name;
        EXPECT_STREQ(rows.last_update.color, c.last_update_color) << name;
        const bool shown = c.application != kNothing;
        EXPECT_STREQ(rows.application.color, shown ? palette::TEXT_PRIMARY : palette::TEXT_MUTED) << name;
        EXPECT_EQ(rows.window.text, shown ? "notes.txt" : kNothing) << name;
    }
}

TEST_F(LinuxStatusTest, FreshUpToThirtySecondsAndPausedWhileLive) {
    hold_daemon_lock(true);
    put_state(File::Fresh);
    set_age(30);
    EXPECT_EQ(poll().tracking.text, "\u25CF Active");
    EXPECT_EQ(poll().last_update.text, "30 seconds ago");
    set_age(0);
    EXPECT_EQ(poll().last_update.text, "Just now");
    set_age(1);
    EXPECT_EQ(poll().last_update.text, "1 second ago");
    const TrackingStatusRows paused = poll(true);
    EXPECT_EQ(paused.tracking.text, "\u25CF Paused");
    EXPECT_STREQ(paused.tracking.color, palette::ORANGE);
    EXPECT_EQ(paused.extension.text, "\u25CF Connected");
    set_age(86401);
    EXPECT_EQ(poll().last_update.text, "Long time ago");
    set_age(86400);
    EXPECT_EQ(poll().last_update.text, "86400 seconds ago");
}

TEST(StatusTitle, CutByCharactersNotBytes) {
    EXPECT_EQ(shorten_title(std::string(60, 'a')), std::string(60, 'a'));
    EXPECT_EQ(shorten_title(std::string(61, 'a')), std::string(57, 'a') + "...");
    // Sixty-one two-byte letters: 57 of them stay whole.
    std::string umlauts;
    for (int i = 0; i < 61; ++i) {
        umlauts += "\u00FC";
    }
    std::string kept;
    for (int i = 0; i < 57; ++i) {
        kept += "\u00FC";
    }
    EXPECT_EQ(shorten_title(umlauts), kept + "...");
    EXPECT_EQ(shorten_title("\U0001F600 <b>bold</b>"), "\U0001F600 <b>bold</b>");
}

// On Windows the page samples the focused window itself, and only while the daemon runs.
TEST(WindowsStatus, SamplesOnlyWhileTheDaemonRuns) {
    bool running = false;
    int samples = 0;
    WindowStateReadResult next = WindowStateReadResult::of({"Code", "main.cpp - Lumivane", ""});
    TrackingProbe probe;
    probe.daemon_running = [&] { return running; };
    probe.sample = [&] {
        ++samples;
        return next;
    };
    probe.sample_age_seconds = [] { return std::int64_t{0}; };
    const auto poll = [&] {
        return tracking_status_rows(observe_tracking(probe, false, StatusPlatform::Windows), StatusPlatform::Windows);
    };

    TrackingStatusRows rows = poll();
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(rows.tracking.text, kDisconnected);
    EXPECT_EQ(rows.extension.text, kDisconnected);
    EXPECT_EQ(rows.last_update.text, "Daemon not running");

    running = true;
    rows = poll();
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(rows.tracking.text, "\u25CF Active");
    EXPECT_EQ(rows.application.text, "Code");
    EXPECT_EQ(rows.last_update.text, "Just now");

    next = WindowStateReadResult::failure("No active window focused");
    rows = poll();
    EXPECT_EQ(rows.extension.text, kDisconnected);
    EXPECT_EQ(rows.last_update.text, "No active window focused");
    EXPECT_STREQ(rows.last_update.color, palette::ORANGE);
    next = WindowStateReadResult{};
    EXPECT_EQ(poll().last_update.text, "No focused window");

    // A probe that throws is a sample that could not be taken.
    probe.sample = []() -> WindowStateReadResult { throw std::runtime_error("Win32 API error: boom"); };
    EXPECT_EQ(poll().last_update.text, "Win32 API error: boom");
}

} // namespace
} // namespace lumivane::settings

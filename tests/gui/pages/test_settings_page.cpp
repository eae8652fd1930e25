// The Settings page on a seeded database in a temporary folder, offscreen: the frame, the
// Data tab's figures and tiles, the resets and the About tab.

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "database/session_archive.h"
#include "database/sqlite_db.h"
#include "gui/pages/settings_about_tab.h"
#include "gui/pages/settings_advanced_tab.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_data_tab.h"
#include "gui/pages/settings_fixture.h"
#include "gui/pages/settings_tasks.h"
#include "gui/palette.h"
#include "gui/read_status_card.h"
#include "utils/logging.h"
#include "version.h"

namespace lumivane {
namespace {

using settings::Notice;
using settings::TaskStatusLine;

// Eastern Australia, UTC+11 in March, written out so no time-zone database is needed.
constexpr char kSydney[] = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// Adds to the shared settings fixture what these tests need to look behind the page: the rows as
// another connection sees them, the contents of the folder, presses on tiles and a time zone that
// lasts for one test. The database checks open the file themselves instead of asking the page, so
// they prove what was committed and not what the interface believes.
class SettingsPageTest : public ::testing::Test, public test::SettingsFixture {
protected:
    // The override has to be gone before tzset() reads TZ again. In the other order the C library
    // would keep the test's zone for the tests that follow in the same process. Without an
    // override the pointer is null and the reset does nothing.
    void TearDown() override {
        m_tz.reset();
        tzset();
    }
    // tzset() makes the C library take up the new TZ at once. Call this before pressing a tile
    // that depends on local midnight.
    void set_tz(const char* tz) {
        m_tz = std::make_unique<test::ScopedEnv>("TZ", tz);
        tzset();
    }
    // COUNT(*) yields one row even for an empty table, so 0 means no sessions, while -1 means that
    // the query gave no row and can't be mistaken for a count. The connection is read-only and
    // separate from the seeding one: it sees committed rows, and an exclusive lock held by a test
    // has to be released before it is called.
    std::int64_t row_count() {
        sqlite::Connection db(m_db_path, sqlite::Connection::Mode::ReadOnly);
        auto count = db.prepare("SELECT COUNT(*) FROM app_sessions");
        return count.step() ? count.column_int64(0) : -1;
    }
    // Ordered by id, so the expected lists name the surviving rows in the order in which they were
    // seeded.
    std::vector<std::string> titles() {
        sqlite::Connection db(m_db_path, sqlite::Connection::Mode::ReadOnly);
        auto stmt = db.prepare("SELECT window_title FROM app_sessions ORDER BY id");
        std::vector<std::string> result;
        while (stmt.step()) {
            result.push_back(stmt.column_text(0));
        }
        return result;
    }
    static QString value(const settings::KVRow* row) { return row->value_label()->text(); }
    // Sends a press without a release, which is enough because tiles and tab buttons act on the
    // press. The switches further down need QTest::mouseClick instead.
    static void press(QWidget* widget, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(widget, button, Qt::NoModifier, QPoint(5, 5));
    }
    // The Data and Advanced tabs have a status line each. Tests loop over both because a task
    // started on one tab has to be reported on the other as well.
    static std::vector<TaskStatusLine*> status_lines(const SettingsPage& page) {
        return {page.data_tab()->task_status(), page.advanced_tab()->task_status()};
    }
    // Handles events while it waits, so that progress from the worker can reach the label. The
    // text must match exactly, and one that passes quickly could be missed between two looks. The
    // callers therefore hold a database lock that keeps the task at the expected text.
    static bool shows_progress(const SettingsPage& page, const QString& text) {
        return QTest::qWaitFor([&] { return page.data_tab()->task_status()->progress_label()->text() == text; }, 10000);
    }
    // Lists the direct entries of the test folder, without descending into subfolders.
    // directory_iterator promises no order, so the names are sorted to let two lists be compared
    // with ==.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Null until set_tz() is called. Keeps the TZ override in force for the rest of the test, and
    // TearDown() ends it.
    std::unique_ptr<test::ScopedEnv> m_tz;
};

TEST_F(SettingsPageTest, OpensOnTrackingAndFadesEveryTabIn) {
    auto page = make_settings_page();
    // Index 1 is Tracking and index 2 is Data, as the button checks here and after the press
    // confirm.
    EXPECT_EQ(page->stack()->currentIndex(), 1);
    for (const QString& name : SettingsPage::tab_names()) {
        EXPECT_EQ(page->tab_button(name)->is_active(), name == QStringLiteral("Tracking")) << name.toStdString();
    }

    press(page->tab_button(QStringLiteral("Data")));
    EXPECT_EQ(page->stack()->currentIndex(), 2);
    EXPECT_TRUE(page->tab_button(QStringLiteral("Data"))->is_active());
    EXPECT_FALSE(page->tab_button(QStringLiteral("Tracking"))->is_active());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->data_tab()->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // No event has been handled since the press, so the fade is still at its first value. A wait
    // before this line would let the opacity rise.
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);

    // The same tab again, and then a right press: the first fades in anew, the second does nothing.
    QPointer<QVariantAnimation> first = page->fade_animation();
    press(page->tab_button(QStringLiteral("Data")));
    // The old animation may be deleted or merely stopped, and QPointer turns null in the first
    // case. Either will do, as long as it no longer drives the opacity alongside the new one.
    EXPECT_TRUE(first.isNull() || first->state() == QAbstractAnimation::Stopped);
    ASSERT_NE(page->fade_animation(), nullptr);
    EXPECT_EQ(page->fade_animation()->currentValue().toDouble(), 0.0);
    press(page->tab_button(QStringLiteral("About")), Qt::RightButton);
    EXPECT_EQ(page->stack()->currentIndex(), 2);

    // The later fade ends with the page painting without an effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->data_tab()->graphicsEffect() == nullptr; }, 5000));
    EXPECT_TRUE(page->tab_button(QStringLiteral("Data"))->is_active());
}

// refresh_data() starts the timer and hiding the page stops it, but hiding doesn't block later
// starts: the next reload sets it going again even though the page is still hidden.
TEST_F(SettingsPageTest, StatusTimerRunsFromEveryReloadUntilThePageHides) {
    auto page = make_settings_page();
    EXPECT_FALSE(page->status_timer()->isActive());
    page->show();
    page->refresh_data();
    EXPECT_TRUE(page->status_timer()->isActive());
    EXPECT_EQ(page->status_timer()->interval(), SettingsPage::kStatusIntervalMs);
    page->hide();
    EXPECT_FALSE(page->status_timer()->isActive());
    page->refresh_data(); // the main window's refresh goes on while the window is in the tray
    EXPECT_TRUE(page->status_timer()->isActive());
}

// The counts cover both sides of the first separator, 999 and 1,000, and a negative number, whose
// sign must not count as a digit when the groups of three are formed.
TEST(SettingsFiguresTest, Texts) {
    const struct {
        std::int64_t value;
        const char* text;
    } counts[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-12345, "-12,345"}};
    for (const auto& c : counts) {
        EXPECT_EQ(settings::thousands_text(c.value), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(settings::megabytes_text(0), QStringLiteral("0.00 MB"));
    // A megabyte is 1024 * 1024 bytes here: 1572864 / 1048576 = 1.50.
    EXPECT_EQ(settings::megabytes_text(1572864), QStringLiteral("1.50 MB"));
    EXPECT_EQ(settings::tracking_range_text(Date(2026, 3, 5), Date(2026, 3, 5)),
              QStringLiteral("Mar 05, 2026 \u2014 Mar 05, 2026"));
    // One missing date is enough to replace the whole range with the text for no data. A single
    // day, as above, is still written as a range with the same date twice.
    EXPECT_EQ(settings::tracking_range_text(Date(2026, 3, 5), std::nullopt), QStringLiteral("No data available"));
}

TEST_F(SettingsPageTest, FiguresCountTheWriteAheadLog) {
    // In WAL mode new rows go to a second file beside the database first. A size taken from the
    // main file alone would leave them out, which is what this test guards against.
    seed().connection().exec("PRAGMA journal_mode=WAL");
    seed().connection().exec("BEGIN");
    for (int i = 0; i < 1200; ++i) {
        // These sessions cross midnight UTC, so the range has to begin with the date of the start,
        // Mar 08. Taking the date of the end would give Mar 09.
        seed().closed("code", "a title long enough to fill some pages of the log " + std::to_string(i),
                      "2026-03-08T23:30:00Z", "2026-03-09T00:10:00Z");
    }
    seed().connection().exec("COMMIT");
    seed().open("code", "", "2026-03-10T11:00:00Z", "2026-03-10T11:59:58Z");
    // SQLite removes the log when the last connection closes. The seeding connection stays open,
    // so the file is there to be measured.
    const auto wal = std::filesystem::file_size(m_db_path.string() + "-wal");
    ASSERT_GT(wal, 100000u) << "the rows are still in the log";

    auto page = make_settings_page();
    // Building the page reads no figures: a dash stands in the row until the first refresh_data().
    EXPECT_EQ(value(page->data_tab()->size_row()), QStringLiteral("\u2014"));
    page->refresh_data();
    // Measured after the reload, so that the expected size is that of the two files as they are
    // now.
    const auto total = std::filesystem::file_size(m_db_path) + std::filesystem::file_size(m_db_path.string() + "-wal");
    EXPECT_EQ(value(page->data_tab()->size_row()), settings::megabytes_text(static_cast<std::int64_t>(total)));
    // 1,200 closed sessions and the open one: a session still under way counts too.
    EXPECT_EQ(value(page->data_tab()->sessions_row()), QStringLiteral("1,201"));
    // UTC dates of the first start and the last end (the open row's start).
    EXPECT_EQ(value(page->data_tab()->range_row()), QStringLiteral("Mar 08, 2026 \u2014 Mar 10, 2026"));
    EXPECT_TRUE(page->data_tab()->status_card()->isHidden());
}

// Nothing is seeded here, so there is no database file. The reload has to replace the initial
// dashes with empty figures and give the reason, with the path, in the status card.
TEST_F(SettingsPageTest, MissingDatabaseShowsItsStatusAndEmptyFigures) {
    auto page = make_settings_page();
    page->refresh_data();
    EXPECT_EQ(value(page->data_tab()->size_row()), QStringLiteral("0.00 MB"));
    EXPECT_EQ(value(page->data_tab()->sessions_row()), QStringLiteral("0"));
    EXPECT_EQ(value(page->data_tab()->range_row()), QStringLiteral("No data available"));
    EXPECT_FALSE(page->data_tab()->status_card()->isHidden());
    EXPECT_EQ(page->data_tab()->status_card()->label()->text(),
              QString::fromStdString("Database not found: " + m_db_path.string()));
}

// The path is changed before anything is seeded and before the page is built, so both work with
// the new place. The tab has to follow that path and not assume the usual data folder.
TEST_F(SettingsPageTest, PathAndFolderAreThoseOfTheDatabaseInUse) {
    // As with --database: a database outside the data folder.
    m_db_path = m_dir / "elsewhere" / "given.db";
    std::filesystem::create_directories(m_db_path.parent_path());
    seed().closed("code", "", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    auto page = make_settings_page();
    EXPECT_EQ(value(page->data_tab()->path_row()), QString::fromStdString(m_db_path.string()));
    press(page->data_tab()->folder_tile());
    ASSERT_EQ(m_desktop.opened.size(), 1u);
    // The tile opens the folder that holds the database, not the database file, and passes it on
    // as a local file URL.
    EXPECT_EQ(m_desktop.opened[0], QUrl::fromLocalFile(QString::fromStdString((m_dir / "elsewhere").string())));
}

// With UTC+11 the three starts are 23:00 on the 9th, 01:00 on the 10th and 19:00 on the 10th,
// local time. The second decides the test: its UTC date is still the 9th, so a cut at midnight UTC
// would wrongly leave it in place.
TEST_F(SettingsPageTest, ResetOfTodayStartsAtLocalMidnight) {
    set_tz(kSydney); // at 12:00 UTC it is 23:00 local; the local day began at 13:00 UTC the day before
    seed().closed("code", "yesterday, local", "2026-03-09T12:00:00Z", "2026-03-09T12:30:00Z");
    seed().closed("code", "early today, local", "2026-03-09T14:00:00Z", "2026-03-09T15:00:00Z");
    seed().closed("code", "today", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    auto page = make_settings_page();
    QSignalSpy reloads(page.get(), &SettingsPage::data_reset_requested);

    // The first round answers no: the question is asked, but no task starts and the three rows
    // stay.
    m_desktop.answer = false;
    press(page->advanced_tab()->reset_today_tile());
    EXPECT_FALSE(page->tasks()->busy());
    EXPECT_EQ(row_count(), 3);

    m_desktop.answer = true;
    // The message comes only after every page has been reloaded.
    m_desktop.on_message = [&] { EXPECT_EQ(reloads.count(), 1); };
    press(page->advanced_tab()->reset_today_tile());
    ASSERT_TRUE(wait_for_tasks(*page));
    // Two entries, because the declined question was recorded as well.
    EXPECT_EQ(m_desktop.questions, (std::vector<QString>{"Confirm Deletion", "Confirm Deletion"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"yesterday, local"}));
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_EQ(m_desktop.messages[0].kind, Notice::Information);
    EXPECT_EQ(m_desktop.messages[0].title, QStringLiteral("Data Reset"));
    EXPECT_EQ(m_desktop.messages[0].text, QStringLiteral("Today's tracking data has been cleared."));
    // The test never calls refresh_data(), so the new count shows that the reset itself brought
    // the figures up to date.
    EXPECT_EQ(value(page->data_tab()->sessions_row()), QStringLiteral("1"));
}

TEST_F(SettingsPageTest, FailedResetShowsItsErrorAndStillReloads) {
    seed().closed("code", "today", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    // The trigger aborts the deletion of any row, so it stops the reset of today and the wipe
    // alike. Its text has to come through to the user's message.
    seed().connection().exec("CREATE TRIGGER refuse BEFORE DELETE ON app_sessions BEGIN SELECT RAISE(ABORT, "
                             "'deletion refused'); END");
    auto page = make_settings_page();
    QSignalSpy reloads(page.get(), &SettingsPage::data_reset_requested);
    for (settings::ActionCard* tile : {page->advanced_tab()->reset_today_tile(), page->advanced_tab()->wipe_tile()}) {
        // Messages are cleared for each tile so that index 0 is the one just caused. Questions and
        // reloads add up over both rounds and are checked after the loop.
        m_desktop.messages.clear();
        press(tile);
        ASSERT_TRUE(wait_for_tasks(*page));
        ASSERT_EQ(m_desktop.messages.size(), 1u);
        EXPECT_EQ(m_desktop.messages[0].kind, Notice::Warning);
        EXPECT_EQ(m_desktop.messages[0].title, QStringLiteral("Reset Failed"));
        EXPECT_TRUE(m_desktop.messages[0].text.contains(QStringLiteral("deletion refused")))
            << m_desktop.messages[0].text.toStdString();
    }
    EXPECT_EQ(m_desktop.questions, (std::vector<QString>{"Confirm Deletion", "Confirm Wipe"}));
    // One reload for each failed attempt: the pages are read again whether or not the deletion
    // worked.
    EXPECT_EQ(reloads.count(), 2);
    EXPECT_EQ(row_count(), 1);
}

TEST_F(SettingsPageTest, ResetRunsOffTheInterfaceThreadOneAtATime) {
    seed().closed("code", "old", "2026-03-01T08:00:00Z", "2026-03-01T09:00:00Z");
    auto page = make_settings_page();
    page->show();
    // Another connection holds the write lock: the wipe waits for it on the worker.
    seed().connection().exec("BEGIN IMMEDIATE");
    press(page->advanced_tab()->wipe_tile());
    // The task counts as busy as soon as the press returns, before the worker has got anywhere.
    // That leaves no gap in which a second press could start another one.
    ASSERT_TRUE(page->tasks()->busy());
    // The wait also handles the events that bring the progress text to both status lines. Had the
    // wipe run on this thread, the press above would have been stuck on a lock that is released
    // further down in this same function.
    QTest::qWait(50); // the interface thread goes on meanwhile
    // Both tabs with such tiles say what runs.
    for (TaskStatusLine* line : status_lines(*page)) {
        EXPECT_FALSE(line->isHidden());
        EXPECT_EQ(line->progress_label()->text(), QStringLiteral("Wiping the database\u2026"));
        EXPECT_TRUE(line->note_label()->isHidden());
    }
    for (settings::ActionCard* tile : {page->advanced_tab()->wipe_tile(), page->advanced_tab()->reset_today_tile(),
                                       page->data_tab()->backup_tile(), page->data_tab()->import_tile()}) {
        EXPECT_TRUE(tile->is_waiting());
        EXPECT_EQ(tile->cursor().shape(), Qt::WaitCursor);
        press(tile); // a second press starts nothing, and is answered
    }
    // Still the one question from the first press: a waiting tile turns the press away before it
    // asks for confirmation.
    EXPECT_EQ(m_desktop.questions.size(), 1u);
    for (TaskStatusLine* line : status_lines(*page)) {
        EXPECT_FALSE(line->note_label()->isHidden());
        EXPECT_EQ(line->note_label()->text(),
                  QStringLiteral("Another task is running: try again when it has finished."));
    }
    // The folder is no operation on the database.
    EXPECT_FALSE(page->data_tab()->folder_tile()->is_waiting());
    press(page->data_tab()->folder_tile());
    EXPECT_EQ(m_desktop.opened.size(), 1u);

    // Gives up the write lock, and the wipe waiting on the worker can go ahead.
    seed().connection().exec("COMMIT");
    ASSERT_TRUE(wait_for_tasks(*page));
    EXPECT_EQ(m_desktop.messages.at(0).title, QStringLiteral("Database Wiped"));
    EXPECT_EQ(row_count(), 0);
    EXPECT_FALSE(page->advanced_tab()->wipe_tile()->is_waiting());
    EXPECT_EQ(page->advanced_tab()->wipe_tile()->cursor().shape(), Qt::PointingHandCursor);
    for (TaskStatusLine* line : status_lines(*page)) {
        EXPECT_TRUE(line->isHidden());
    }
}

TEST_F(SettingsPageTest, OnALowWindowTheStatusLineScrollsIntoView) {
    auto page = make_settings_page();
    page->resize(640, 440); // lower than the tab: the line lies below the fold
    page->show();
    press(page->tab_button(QStringLiteral("Data")));
    TaskStatusLine* line = page->data_tab()->task_status();
    // In a scroll area the line's parent is the scrolled content and the parent of that is the
    // viewport. The line counts as in view when it isn't hidden and its whole rectangle, in
    // viewport coordinates, fits inside; a partly visible line fails.
    const auto in_view = [&] {
        const QWidget* viewport = line->parentWidget()->parentWidget();
        const QRect shown(line->mapTo(viewport, QPoint(0, 0)), line->size());
        return !line->isHidden() && viewport->rect().contains(shown);
    };
    // Holds the task open until the scrolling has been seen. The worker reads the flag while this
    // thread sets it, hence the atomic.
    std::atomic<bool> go = false;
    page->tasks()->start(QStringLiteral("Working"), [&](settings::TaskControl&) {
        while (!go) {
            std::this_thread::yield();
        }
        return settings::TaskOutcome{};
    });
    // Has to stay an EXPECT. An ASSERT would leave the function on failure with the task still
    // spinning on a local flag that no longer exists. This way the flag is set and the task
    // awaited in either case.
    EXPECT_TRUE(QTest::qWaitFor(in_view, 5000));
    go = true;
    ASSERT_TRUE(wait_for_tasks(*page));
}

TEST(SettingsProgressTest, Texts) {
    using Step = ArchiveProgress::Step;
    // The step chooses the wording: reading and storing belong to an import, writing to an export,
    // copying to a backup. A total of 0 gives 0 % and no division by zero, the total decides
    // between "session" and "sessions", and 245366784 / 1048576 = 234.00 MB.
    const struct {
        ArchiveProgress progress;
        const char* text;
    } cases[] = {
        {{Step::ReadingFile, 0, 0}, "Importing\u2026 checking the file, 0 %"},
        {{Step::ReadingFile, 35, 100}, "Importing\u2026 checking the file, 35 %"},
        {{Step::StoringSessions, 420000, 1000000}, "Importing\u2026 420,000 of 1,000,000 sessions"},
        {{Step::StoringSessions, 0, 1}, "Importing\u2026 0 of 1 session"},
        {{Step::WritingSessions, 4096, 12000}, "Exporting\u2026 4,096 of 12,000 sessions"},
        {{Step::CopyingDatabase, 1572864, 245366784}, "Backing up\u2026 1.50 MB of 234.00 MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings::archive_progress_text(c.progress), QString::fromUtf8(c.text));
    }
}

TEST_F(SettingsPageTest, ImportShowsHowFarItIs) {
    seed().closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    const auto file = m_dir / "sessions.json";
    ASSERT_FALSE(export_sessions_json(m_db_path, file, m_now).error);
    // The session has to be missing from the database, or the import would skip it as already
    // stored.
    seed().connection().exec("DELETE FROM app_sessions");
    auto page = make_settings_page();
    m_desktop.open_path = QString::fromStdString(file.string());
    // Reading the file needs no database lock, so the import gets as far as "0 of 1 session" and
    // stays there until the COMMIT below.
    seed().connection().exec("BEGIN IMMEDIATE"); // the import waits for the lock with its first chunk
    press(page->data_tab()->import_tile());
    EXPECT_TRUE(shows_progress(*page, QStringLiteral("Importing\u2026 0 of 1 session")));
    seed().connection().exec("COMMIT");
    ASSERT_TRUE(wait_for_tasks(*page));
    EXPECT_EQ(m_desktop.messages.at(0).title, QStringLiteral("Import Complete"));
    EXPECT_EQ(row_count(), 1);
    EXPECT_TRUE(page->data_tab()->task_status()->isHidden());
    EXPECT_TRUE(page->tasks()->progress_text().isEmpty());
}

TEST_F(SettingsPageTest, QuittingStopsALongTaskAtOnce) {
    seed().closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    const auto file = m_dir / "sessions.json";
    ASSERT_FALSE(export_sessions_json(m_db_path, file, m_now).error);
    seed().connection().exec("DELETE FROM app_sessions");
    // Taken after the export and the deletion, so that sessions.json is already in the list and a
    // later difference can come only from the stopped task.
    const std::vector<std::string> before = files();
    // The texts at which each task gets stuck: the import has read its whole file and wants to
    // write, the backup has not copied anything and so has no amounts to show.
    const struct {
        const char* name;
        QString running;
    } cases[] = {
        {"Import JSON", QStringLiteral("Importing\u2026 checking the file, 100 %")},
        {"Backup Database", QStringLiteral("Backing up\u2026")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new page for each case, because the one before was destroyed to play the quitting.
        auto page = make_settings_page();
        m_desktop.open_path = QString::fromStdString(file.string());
        m_desktop.save_path = QString::fromStdString((m_dir / "copy.db").string());
        // Another program keeps the database to itself for longer than the operation would wait.
        seed().connection().exec("BEGIN EXCLUSIVE");
        press(c.name == std::string("Import JSON") ? page->data_tab()->import_tile() : page->data_tab()->backup_tile());
        ASSERT_TRUE(page->tasks()->busy());
        EXPECT_TRUE(shows_progress(*page, c.running));
        const auto started = std::chrono::steady_clock::now();
        // Destroying the page is the quitting under test. It happens while the lock is still held,
        // so it can be quick only if the waiting task is told to stop.
        page.reset();
        const auto waited = std::chrono::steady_clock::now() - started;
        // The lock has to go before row_count(), whose own connection could not read the table
        // otherwise.
        seed().connection().exec("ROLLBACK");
        EXPECT_LT(waited, std::chrono::seconds(2)) << "not the operation's whole wait for the lock";
        EXPECT_EQ(row_count(), 0);
        EXPECT_EQ(files(), before) << "no copy, no temporary file";
    }
}

// The open session began at 12:30 UTC, which is 23:30 local time on the 9th, half an hour before
// the local day. It stays, and the message has to name it, since the user would otherwise wonder
// why today's total isn't zero. The closed one from 19:00 local time is deleted.
TEST_F(SettingsPageTest, ResetOfTodaySaysThatTheSessionUnderWaySinceBeforeMidnightStays) {
    set_tz(kSydney); // the local day began at 13:00 UTC on the 9th
    seed().closed("code", "today", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    seed().open("firefox", "News", "2026-03-09T12:30:00Z", "2026-03-10T11:59:58Z");
    auto page = make_settings_page();
    press(page->advanced_tab()->reset_today_tile());
    ASSERT_TRUE(wait_for_tasks(*page));
    EXPECT_EQ(titles(), (std::vector<std::string>{"News"}));
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_EQ(m_desktop.messages[0].title, QStringLiteral("Data Reset"));
    EXPECT_EQ(m_desktop.messages[0].text,
              QStringLiteral("Today's tracking data has been cleared.\n\nThe session under way since before midnight "
                             "(Firefox) stays until it ends: the daemon is still recording it, so its time since "
                             "midnight still counts."));
}

TEST_F(SettingsPageTest, WithoutARepositoryNothingIsAsked) {
    auto page = make_settings_page(false);
    for (settings::ActionCard* tile : {page->advanced_tab()->reset_today_tile(), page->advanced_tab()->wipe_tile(),
                                       page->data_tab()->backup_tile(), page->data_tab()->export_tile(),
                                       page->data_tab()->import_tile()}) {
        press(tile);
    }
    // No wait is needed before these checks: a tile asks its question and marks its task as busy
    // during the press itself.
    EXPECT_TRUE(m_desktop.questions.empty());
    EXPECT_FALSE(page->tasks()->busy());
}

TEST_F(SettingsPageTest, BackupExportAndImportThroughTheTiles) {
    seed().closed("firefox", "News", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    seed().closed("code", "main.cpp", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    seed().open("slack", "General", "2026-03-10T11:00:00Z", "2026-03-10T11:59:57Z");
    auto page = make_settings_page();
    QSignalSpy reloads(page.get(), &SettingsPage::data_reset_requested);
    // Returns the last message a tile caused, or an empty one if there was none, so a missing
    // message fails the comparison of texts instead of calling back() on an empty vector. The
    // check inside is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    const auto run = [&](settings::ActionCard* tile) {
        m_desktop.messages.clear();
        press(tile);
        EXPECT_TRUE(wait_for_tasks(*page));
        return m_desktop.messages.empty() ? test::FakeDesktop::Message{} : m_desktop.messages.back();
    };

    m_desktop.save_path = QString::fromStdString((m_dir / "backup.db").string());
    auto message = run(page->data_tab()->backup_tile());
    EXPECT_EQ(message.title, QStringLiteral("Backup Complete")) << message.text.toStdString();
    {
        // The backup is opened as a database of its own, which proves more than that a file
        // exists. It holds the open session too. The braces close this connection before the test
        // goes on.
        sqlite::Connection copy(m_dir / "backup.db", sqlite::Connection::Mode::ReadOnly);
        auto count = copy.prepare("SELECT COUNT(*) FROM app_sessions");
        ASSERT_TRUE(count.step());
        EXPECT_EQ(count.column_int64(0), 3);
    }

    m_desktop.save_path = QString::fromStdString((m_dir / "sessions.json").string());
    message = run(page->data_tab()->export_tile());
    EXPECT_EQ(message.title, QStringLiteral("Export Complete"));
    EXPECT_EQ(message.text, QStringLiteral("Exported 3 sessions to %1.").arg(m_desktop.save_path));

    // One closed row lost since: the import brings it back, leaves the stored and open ones.
    seed().connection().exec("DELETE FROM app_sessions WHERE app_name = 'firefox'");
    m_desktop.open_path = m_desktop.save_path;
    message = run(page->data_tab()->import_tile());
    EXPECT_EQ(message.kind, Notice::Information);
    // Of the three sessions in the file, firefox was deleted and is added again; code is already
    // stored and slack is still open, which makes the two skipped.
    EXPECT_EQ(message.text, QStringLiteral("Added 1 session; skipped 2 already stored or still open."));
    EXPECT_EQ(row_count(), 3);
    // The import is the one that caused this reload. Backup and export change no rows and ask for
    // none.
    EXPECT_EQ(reloads.count(), 1);

    // A file that is no export changes nothing and says why; nothing to reload.
    test::write_file(m_dir / "broken.json", R"({"format": "lumivane-sessions", "version": 1, "sessions": [1]})");
    m_desktop.open_path = QString::fromStdString((m_dir / "broken.json").string());
    // The header of this file is in order, so the import fails at the first entry, the number 1
    // where an object is expected. The message counts sessions from 1.
    message = run(page->data_tab()->import_tile());
    EXPECT_EQ(message.kind, Notice::Warning);
    EXPECT_EQ(message.title, QStringLiteral("Import Failed"));
    EXPECT_EQ(message.text, QStringLiteral("Nothing was imported.\n\nSession 1 is not an object"));
    EXPECT_EQ(row_count(), 3);
    EXPECT_EQ(reloads.count(), 1);

    // A cancelled file choice starts nothing.
    m_desktop.save_path.clear();
    press(page->data_tab()->backup_tile());
    EXPECT_FALSE(page->tasks()->busy());
}

// The file dialogs start in the Documents folder, or in the home folder while there is none.
TEST_F(SettingsPageTest, FileDialogsStartInDocumentsElseAtHome) {
    // The page is built before HOME changes, so the test passes only if the folder is looked up at
    // the press and not once in the constructor.
    auto page = make_settings_page();
    const auto home = m_dir / "home";
    std::filesystem::create_directories(home);
    test::ScopedEnv home_env("HOME", home.c_str());
    // Qt looks for the user's folder settings in this directory. Without the override a Documents
    // folder set up by whoever runs the tests could be found instead of the one under the
    // temporary home.
    test::ScopedEnv config_env("XDG_CONFIG_HOME", nullptr);
    settings::DataTab* tab = page->data_tab();
    // The order matters: in the first round the home folder has no Documents yet, and the second
    // round creates it.
    for (const std::filesystem::path& folder : {home, home / "Documents"}) {
        std::filesystem::create_directories(folder);
        m_desktop.file_starts.clear();
        for (settings::ActionCard* tile : {tab->backup_tile(), tab->export_tile(), tab->import_tile()}) {
            press(tile); // cancelled: nothing starts
        }
        ASSERT_EQ(m_desktop.file_starts.size(), 3u);
        // Backup and export propose a file name, so the folder is the parent of their start path.
        // The import gets the folder itself.
        EXPECT_EQ(QFileInfo(m_desktop.file_starts[0]).absolutePath().toStdString(), folder.string());
        EXPECT_EQ(QFileInfo(m_desktop.file_starts[1]).absolutePath().toStdString(), folder.string());
        EXPECT_EQ(m_desktop.file_starts[2].toStdString(), folder.string());
        EXPECT_FALSE(page->tasks()->busy());
    }
}

TEST_F(SettingsPageTest, AdvancedSwitchesStoreTheirKeys) {
    // Set before the page is built, to show that the switch takes its first state from the stored
    // settings.
    m_settings->set("auto_backup_daily", true);
    auto page = make_settings_page();
    settings::AdvancedTab* tab = page->advanced_tab();
    EXPECT_TRUE(tab->auto_backup_switch()->isChecked());
    EXPECT_FALSE(tab->debug_logging_switch()->isChecked());
    EXPECT_FALSE(tab->developer_info_switch()->isEnabled());
    EXPECT_FALSE(tab->developer_info_switch()->toolTip().isEmpty());

    tab->show();
    QTest::mouseClick(tab->debug_logging_switch(), Qt::LeftButton);
    QTest::mouseClick(tab->auto_backup_switch(), Qt::LeftButton);
    // The switch takes effect at once in the running process, besides being stored.
    EXPECT_TRUE(debug_logging_enabled());
    // A second manager reads the file afresh, so these values prove that the change was written
    // and not just kept in memory.
    SettingsManager reread(m_dir / "settings.json");
    EXPECT_EQ(reread.get("enable_debug_logging"), true);
    EXPECT_EQ(reread.get("auto_backup_daily"), false);
    // Checks the way back and also turns the logging off again for the tests that follow in this
    // process.
    QTest::mouseClick(tab->debug_logging_switch(), Qt::LeftButton);
    EXPECT_FALSE(debug_logging_enabled());
}

TEST_F(SettingsPageTest, ASwitchTheFileCannotTakeGoesBack) {
    auto page = make_settings_page();
    settings::AdvancedTab* tab = page->advanced_tab();
    tab->show();
    // Puts a folder with something in it where the settings file belongs, so saving has to fail.
    // This works only while the test has not yet written a settings.json, since a folder can't be
    // created over a file.
    std::filesystem::create_directories(m_dir / "settings.json" / "in the way");
    QTest::mouseClick(tab->auto_backup_switch(), Qt::LeftButton);
    EXPECT_FALSE(tab->auto_backup_switch()->isChecked());
    // The value in memory goes back along with the switch, so the two still agree after the failed
    // save.
    EXPECT_EQ(m_settings->get("auto_backup_daily"), false);
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_EQ(m_desktop.messages[0].kind, Notice::Warning);
    EXPECT_EQ(m_desktop.messages[0].title, QStringLiteral("Setting Not Saved"));
}

TEST(SettingsAboutTest, SystemNameAndDesktopVersion) {
    // Pins down how the value is read: double quotes are removed but single ones kept, blanks at
    // the ends trimmed, and the text ends at a second equals sign, so "Before=After" gives Before.
    // Without a PRETTY_NAME line the answer is Linux, even if NAME is there.
    const struct {
        const char* text;
        const char* name;
    } releases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single Quoted'\n", "'Single Quoted'"},
        {"PRETTY_NAME=\"Before=After\"\n", "Before"},
        {"PRETTY_NAME=  Plain  \n", "Plain"},
        {"NAME=Nothing pretty\n", "Linux"},
    };
    for (const auto& r : releases) {
        EXPECT_EQ(settings::os_release_pretty_name(QString::fromUtf8(r.text)), QString::fromUtf8(r.name)) << r.text;
    }
    // A file that can't be read falls back to the same Linux.
    EXPECT_EQ(settings::operating_system_name(QStringLiteral("/nonexistent/os-release")), QStringLiteral("Linux"));
    EXPECT_EQ(settings::gnome_shell_version(QStringLiteral("GNOME Shell 45.2\n")), QStringLiteral("45.2"));
    // The version is passed on as text, since a pre-release such as 46.rc is no number.
    EXPECT_EQ(settings::gnome_shell_version(QStringLiteral("GNOME Shell 46.rc\n")), QStringLiteral("46.rc"));
    EXPECT_EQ(settings::gnome_shell_version(QStringLiteral("something else")), std::nullopt);
    // The variable can list several desktops separated by colons, and GNOME may be any of them. An
    // empty value counts as no GNOME session.
    EXPECT_TRUE(settings::is_gnome_session(QStringLiteral("ubuntu:GNOME")));
    EXPECT_FALSE(settings::is_gnome_session(QStringLiteral("KDE")));
    EXPECT_FALSE(settings::is_gnome_session(QString()));
}

TEST_F(SettingsPageTest, AboutTabShowsTheRunningShellsVersionOrLeavesItOut) {
    // The folder goes in front of PATH, so its programs are found before installed ones of the
    // same name and the expected version doesn't depend on the machine.
    const std::string path = std::string(LUMIVANE_FAKEBIN_DIR) + ":" + std::getenv("PATH");
    test::ScopedEnv fake_path("PATH", path.c_str());
    for (const char* desktop : {"KDE", "GNOME"}) {
        SCOPED_TRACE(desktop);
        test::ScopedEnv session("XDG_CURRENT_DESKTOP", desktop);
        auto page = make_settings_page();
        settings::AboutTab* about = page->about_tab();
        EXPECT_EQ(value(about->row(QStringLiteral("Lumivane Version"))), QStringLiteral("v") + QLatin1String(kVersion));
        EXPECT_EQ(value(about->row(QStringLiteral("Qt Version"))), QString::fromLatin1(qVersion()));
        // The row is missing at first under GNOME too. It is added once the tab has been opened
        // and the shell's answer has arrived, so the page doesn't wait for another program while
        // it is being built.
        EXPECT_EQ(about->row(QStringLiteral("GNOME Version")), nullptr);
        page->show();
        press(page->tab_button(QStringLiteral("About")));
        if (std::string(desktop) == "GNOME") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return about->row(QStringLiteral("GNOME Version")) != nullptr; }, 10000));
            EXPECT_EQ(value(about->row(QStringLiteral("GNOME Version"))), QStringLiteral("45.2"));
        } else {
            // Gives a wrongly started query some time to add its row. Checking at once would pass
            // even if one were on its way.
            QTest::qWait(100);
            EXPECT_EQ(about->row(QStringLiteral("GNOME Version")), nullptr);
        }
    }
    auto page = make_settings_page();
    press(page->about_tab()->repository_tile());
    press(page->about_tab()->documentation_tile());
    EXPECT_EQ(m_desktop.opened,
              (std::vector<QUrl>{QUrl(QLatin1String(kRepositoryUrl)), QUrl(QLatin1String(kDocumentationUrl))}));
}

TEST_F(SettingsPageTest, RowLabelsShowTheirCardThroughOnEveryTab) {
    // Inside a host with the dashboard window's base look, which gives every widget the window
    // colour: a label of a row still shows the card behind it, never a band of that colour.
    QWidget host;
    host.setStyleSheet(QStringLiteral("QWidget { background-color: %1; color: %2; }")
                           .arg(QLatin1String(palette::BG), QLatin1String(palette::TEXT_PRIMARY)));
    auto* layout = new QVBoxLayout(&host);
    auto page = make_settings_page();
    // The page now has two owners, the host and the unique_ptr. That works because page is
    // declared after host and so is destroyed first, which takes it out of the host's children
    // before the host deletes them.
    page->setParent(&host);
    layout->addWidget(page.get());
    host.resize(1200, 1100);
    host.show();
    const QColor window{QLatin1String(palette::BG)};
    const QColor card_colour{QLatin1String(palette::CARD)};
    for (const QString& name : SettingsPage::tab_names()) {
        SCOPED_TRACE(name.toStdString());
        press(page->tab_button(name));
        QWidget* tab = page->stack()->currentWidget();
        // During the fade the opacity effect would blend the colours, and the exact comparison of
        // pixels below would mean nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->graphicsEffect() == nullptr; }, 5000));
        QApplication::processEvents();
        int checked = 0;
        // Each card drawn on its own: a card's shadow would shift the cards below it in one
        // drawing of the whole tab.
        for (auto* card : tab->findChildren<settings::Card*>()) {
            QImage image(card->size(), QImage::Format_ARGB32);
            card->render(&image);
            std::vector<QLabel*> labels;
            // Both kinds of row are gathered in one list: a control row's labels are found among
            // its children, a key-value row hands out its two directly.
            for (auto* row : card->findChildren<settings::ControlRow*>()) {
                const auto found = row->findChildren<QLabel*>();
                labels.insert(labels.end(), found.begin(), found.end());
            }
            for (auto* row : card->findChildren<settings::KVRow*>()) {
                labels.push_back(row->key_label());
                labels.push_back(row->value_label());
            }
            for (const QLabel* label : labels) {
                // Asks whether the label would show if the card did, so labels hidden within the
                // card are skipped; they leave no pixels to judge.
                if (!label->isVisibleTo(card)) {
                    continue;
                }
                SCOPED_TRACE(label->text().toStdString());
                ++checked;
                // The label's rectangle in the card's coordinates, which are also those of the
                // image. QRect's bottom() and right() are the last row and column inside it, hence
                // the <= in both loops.
                const QRect area(label->mapTo(card, QPoint(0, 0)), label->size());
                int window_pixels = 0;
                int card_pixels = 0;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        window_pixels += pixel == window ? 1 : 0;
                        card_pixels += pixel == card_colour ? 1 : 0;
                    }
                }
                // Not one pixel may have the window's colour, but some with the card's are enough:
                // the letters and their smoothed edges have other colours and count for neither.
                EXPECT_EQ(window_pixels, 0);
                EXPECT_GT(card_pixels, 0);
            }
        }
        // Without this a tab on which no label was found would pass without having been tested.
        EXPECT_GT(checked, 0);
    }
}

} // namespace
} // namespace lumivane

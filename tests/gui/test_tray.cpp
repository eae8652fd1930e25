/*
 * Checks the tray menu and what closing the window does, with a settings file in a temporary
 * folder and a clock the test sets by hand. A menu entry is triggered, the change goes through
 * SettingsManager into the file, and update_tray_menu() rebuilds the menu from the settings.
 * Warnings go into a list through a replaced hook, and a counter records how often the tray asks
 * the window to refresh. The fixture sets up the tray icon in its constructor, so each menu test
 * starts with a filled menu.
 */
#include "gui/tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "support/temp_dir.h"
#include "support/unprivileged_files.h"
#include "utils/settings.h"

namespace lumivane {
namespace {

// Times are cut to whole seconds, not rounded: 899.7 s is 14 minutes and 59.7 s, shown as 14m 59s.
// From an hour on, the text switches to hours and two-digit minutes. Infinity stands for a pause
// without an end, and no value leaves the brackets out.
TEST(TrayStatusLineTest, RemainingPauseTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> remaining;
        const char* line;
    } cases[] = {
        {899.7, "\u23F8\uFE0F Tracking Paused (14m 59s remaining)"},
        {45.0, "\u23F8\uFE0F Tracking Paused (45s remaining)"},
        {3600.0, "\u23F8\uFE0F Tracking Paused (1h 00m remaining)"},
        {inf, "\u23F8\uFE0F Tracking Paused (Until Resumed)"},
        {std::nullopt, "\u23F8\uFE0F Tracking Paused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tray_pause_status_line(c.remaining), c.line);
    }
}

class TrayMenuTest : public ::testing::Test {
protected:
    // The lambdas keep `this` and read the members when they are called, so changing `now` later
    // moves the clock of the settings manager.
    TrayMenuTest()
        : settings(dir / "settings.json", [this] { return now; }),
          tray(&window, [this] { ++refreshes; }, settings, desktop()) {
        tray.setup_tray_icon();
    }

    struct Warning {
        QWidget* parent;
        QString title;
        QString text;
    };
    // Records the warnings the tray shows instead of showing them.
    settings::Desktop desktop() {
        // The other hooks keep their defaults; `inform` is replaced because a real message box
        // would block the test until somebody closed it.
        settings::Desktop d;
        d.inform = [this](QWidget* parent, settings::Notice, const QString& title, const QString& text) {
            warnings.push_back({parent, title, text});
        };
        return d;
    }

    // Runs `step` while the settings folder refuses every write (also for root).
    void with_read_only_folder(const std::function<void()>& step) {
        namespace fs = std::filesystem;
        // Read and enter rights for everybody, write rights for nobody. They are restored after
        // the step, so that later saves work and the folder can be deleted.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        {
            test::UnprivilegedFiles unprivileged;
            step();
        }
        fs::permissions(dir.path(), fs::perms::owner_all);
    }

    // Separators become "--", so one comparison covers the texts, their order and the grouping.
    QStringList entries(QMenu* menu) const {
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
        }
        return texts;
    }
    // Matches the whole text and returns nullptr when no entry has it, so the menu must have been
    // rebuilt for the wanted state before an entry is looked up.
    QAction* find(QMenu* menu, const QString& text) const {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }

    // The order of these members matters. They are built from top to bottom, so the folder and the
    // clock exist before `settings`, and `tray` comes last because it uses the window, the
    // settings, the counter and the warnings; on destruction it goes first.
    test::TempDir dir;
    DateTime now = *parse_timestamp("2026-03-02T10:00:00Z");
    SettingsManager settings;
    QWidget window;
    int refreshes = 0;
    std::vector<Warning> warnings;
    TrayController tray;
};

TEST_F(TrayMenuTest, MenuFollowsThePauseState) {
    QMenu* menu = tray.tray_menu();
    EXPECT_EQ(entries(menu), (QStringList{"Open Dashboard", "--", QString::fromUtf8("\U0001F7E2 Tracking Active"),
                                          QString::fromUtf8("\u23F8 Pause Tracking"), "--", "Quit Lumivane"}));
    // The status line is an entry for reading only, so it cannot be clicked.
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    QMenu* pause = menu->actions()[3]->menu();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(entries(pause), (QStringList{"Pause for 15 Minutes", "Pause for 30 Minutes", "Pause for 1 Hour",
                                           "Pause Until Resumed"}));

    find(pause, "Pause for 15 Minutes")->trigger();
    EXPECT_EQ(refreshes, 1);
    // Of the 900 seconds 899.7 are left, which reads as 14m 59s. `menu` stays valid across the
    // rebuild, as the same QMenu is filled again.
    now = now.plus_seconds(0.3);
    tray.update_tray_menu();
    EXPECT_EQ(entries(menu), (QStringList{"Open Dashboard", "--",
                                          QString::fromUtf8("\u23F8\uFE0F Tracking Paused (14m 59s remaining)"),
                                          QString::fromUtf8("\u25B6 Resume Tracking"), "--", "Quit Lumivane"}));

    find(menu, QString::fromUtf8("\u25B6 Resume Tracking"))->trigger();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(settings.is_tracking_paused());

    // Paused behind the tray's back, through the settings alone; the rebuild picks the state up
    // from there.
    settings.pause_tracking(std::nullopt);
    tray.update_tray_menu();
    EXPECT_EQ(menu->actions()[2]->text(), QString::fromUtf8("\u23F8\uFE0F Tracking Paused (Until Resumed)"));
}

// A pause or resume that the settings file cannot take is not made: the menu goes on showing
// what the daemon reads from the file, and a warning says why.
TEST_F(TrayMenuTest, ChangeTheFileCannotTakeIsUndoneAndReported) {
#ifndef __linux__
    GTEST_SKIP() << "needs folder rights that stop writing";
#endif
    const QString active = QString::fromUtf8("\U0001F7E2 Tracking Active");
    const QString resume = QString::fromUtf8("\u25B6 Resume Tracking");
    with_read_only_folder([&] {
        QMenu* pause = tray.tray_menu()->actions()[3]->menu();
        find(pause, "Pause for 15 Minutes")->trigger();
        tray.update_tray_menu();
        EXPECT_EQ(tray.tray_menu()->actions()[2]->text().toStdString(), active.toStdString());
        // The failed save is undone in memory as well. Otherwise the dashboard would report a
        // pause the daemon knows nothing of.
        EXPECT_FALSE(settings.is_tracking_paused());
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Settings Not Saved"));
    // On the window, hidden or not: a box of its own closing with no window shown ends the program.
    EXPECT_EQ(warnings[0].parent, &window);
    EXPECT_TRUE(warnings[0].text.contains(QString::fromStdString((dir / "settings.json").string())))
        << warnings[0].text.toStdString();

    // This pause is saved while the folder is still writable, so there is something to resume. The
    // rebuild then brings in the resume entry that is looked up below.
    ASSERT_TRUE(settings.pause_tracking(std::nullopt));
    tray.update_tray_menu();
    with_read_only_folder([&] {
        find(tray.tray_menu(), resume)->trigger();
        tray.update_tray_menu();
        EXPECT_EQ(tray.tray_menu()->actions()[3]->text().toStdString(), resume.toStdString());
        EXPECT_TRUE(settings.is_tracking_paused());
    });
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1].title, QStringLiteral("Settings Not Saved"));
    // The file still holds the endless pause, so the failed resume has neither changed nor damaged
    // it.
    EXPECT_EQ(SettingsValue::parse(test::read_file(dir / "settings.json"))["paused_until"], "indefinite");
}

TEST_F(TrayMenuTest, RebuildingTheMenuKeepsOneSubmenu) {
    // The menu is rebuilt on every opening; the old pause submenu must go with it.
    for (int i = 0; i < 5; ++i) {
        tray.update_tray_menu();
    }
    // findChildren() searches the whole tree below the menu. No events are processed between the
    // rebuilds, so a submenu merely marked with deleteLater() would still be counted.
    EXPECT_EQ(tray.tray_menu()->findChildren<QMenu*>().size(), 1);
}

TEST_F(TrayMenuTest, PauseThatRanOutShowsTrackingActive) {
    // The pause is given in minutes and the clock is moved in seconds: 31 * 60 is one minute past
    // the end.
    settings.pause_tracking(30.0);
    now = now.plus_seconds(31 * 60);
    tray.update_tray_menu();
    EXPECT_EQ(tray.tray_menu()->actions()[2]->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    // The expired pause is also cleared from the settings, not just left out of the menu.
    EXPECT_TRUE(settings.get("paused_until").is_null());
}

TEST_F(TrayMenuTest, CloseHidesOrQuits) {
    window.show();
    // A close event starts out accepted, so the handler has to refuse it to keep the window from
    // closing.
    QCloseEvent close;
    tray.handle_window_close(&close);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(close.isAccepted());
        EXPECT_FALSE(window.isVisible());
    } else {
        // Without a tray the window could not be brought back: closing quits.
        EXPECT_TRUE(close.isAccepted());
        EXPECT_TRUE(tray.force_quit());
    }
}

// "Minimize to Tray" and "Notifications" of the Settings page decide what a close does.
TEST_F(TrayMenuTest, CloseFollowsTheWindowSettings) {
    // An explicit quit and a missing tray both outweigh the settings. The row with nullptr shows
    // that a null "minimize_to_tray" does not count as switched on and leads to quitting.
    const struct {
        bool quitting, tray;
        SettingsValue to_tray, notify;
        WindowClose action;
    } cases[] = {
        {false, true, true, true, WindowClose::HideAndNotify},
        {false, true, true, false, WindowClose::Hide},
        {false, true, false, true, WindowClose::Quit},
        {false, true, nullptr, true, WindowClose::Quit},
        {false, false, true, true, WindowClose::Quit},
        {true, true, true, true, WindowClose::Quit},
    };
    for (const auto& c : cases) {
        settings.set("minimize_to_tray", c.to_tray);
        settings.set("desktop_notifications", c.notify);
        EXPECT_EQ(window_close_action(c.quitting, c.tray, settings), c.action)
            << c.quitting << c.tray << c.to_tray << c.notify;
    }
}

} // namespace
} // namespace lumivane

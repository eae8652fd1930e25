#include "gui/tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QWidget>

#include <cmath>
#include <limits>

#include "support/temp_dir.h"
#include "utils/settings.h"

namespace lumivane {
namespace {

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
    TrayMenuTest()
        : settings(dir / "settings.json", [this] { return now; }),
          tray(&window, [this] { ++refreshes; }, settings) {
        tray.setup_tray_icon();
    }

    QStringList entries(QMenu* menu) const {
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
        }
        return texts;
    }
    QAction* find(QMenu* menu, const QString& text) const {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        return nullptr;
    }

    test::TempDir dir;
    DateTime now = *parse_timestamp("2026-03-02T10:00:00Z");
    SettingsManager settings;
    QWidget window;
    int refreshes = 0;
    TrayController tray;
};

TEST_F(TrayMenuTest, MenuFollowsThePauseState) {
    QMenu* menu = tray.tray_menu();
    EXPECT_EQ(entries(menu), (QStringList{"Open Dashboard", "--", QString::fromUtf8("\U0001F7E2 Tracking Active"),
                                          QString::fromUtf8("\u23F8 Pause Tracking"), "--", "Quit Lumivane"}));
    EXPECT_FALSE(menu->actions()[2]->isEnabled());
    QMenu* pause = menu->actions()[3]->menu();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(entries(pause), (QStringList{"Pause for 15 Minutes", "Pause for 30 Minutes", "Pause for 1 Hour",
                                           "Pause Until Resumed"}));

    find(pause, "Pause for 15 Minutes")->trigger();
    EXPECT_EQ(refreshes, 1);
    now = now.plus_seconds(0.3);
    tray.update_tray_menu();
    EXPECT_EQ(entries(menu), (QStringList{"Open Dashboard", "--",
                                          QString::fromUtf8("\u23F8\uFE0F Tracking Paused (14m 59s remaining)"),
                                          QString::fromUtf8("\u25B6 Resume Tracking"), "--", "Quit Lumivane"}));

    find(menu, QString::fromUtf8("\u25B6 Resume Tracking"))->trigger();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(settings.is_tracking_paused());

    settings.pause_tracking(std::nullopt);
    tray.update_tray_menu();
    EXPECT_EQ(menu->actions()[2]->text(), QString::fromUtf8("\u23F8\uFE0F Tracking Paused (Until Resumed)"));
}

TEST_F(TrayMenuTest, RebuildingTheMenuKeepsOneSubmenu) {
    // The menu is rebuilt on every opening; the old pause submenu must go with it.
    for (int i = 0; i < 5; ++i) {
        tray.update_tray_menu();
    }
    EXPECT_EQ(tray.tray_menu()->findChildren<QMenu*>().size(), 1);
}

TEST_F(TrayMenuTest, PauseThatRanOutShowsTrackingActive) {
    settings.pause_tracking(30.0);
    now = now.plus_seconds(31 * 60);
    tray.update_tray_menu();
    EXPECT_EQ(tray.tray_menu()->actions()[2]->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    EXPECT_TRUE(settings.get("paused_until").is_null());
}

TEST_F(TrayMenuTest, CloseHidesOrQuits) {
    window.show();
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

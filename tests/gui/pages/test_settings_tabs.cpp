// The Settings page's General and Tracking tabs, offscreen, on the fixture's settings file,
// database, clock, daemon lock and window-state file.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "gui/elided_label.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_exclusion_dialog.h"
#include "gui/pages/settings_fixture.h"
#include "gui/pages/settings_general_tab.h"
#include "gui/pages/settings_tracking_tab.h"
#include "gui/palette.h"
#include "support/unprivileged_files.h"
#include "utils/lock.h"
#include "windows/fake_run_key.h"
#include "windows/startup.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using settings::KVRow;
using settings::Notice;

class SettingsTabsTest : public ::testing::Test, public test::SettingsFixture {
protected:
    static QString value(const KVRow* row) { return row->value_label()->text(); }
    static bool value_in(const KVRow* row, const char* color) {
        return row->value_label()->styleSheet().contains(QLatin1String(color));
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The window-state file as the extension writes it, `age` seconds before the clock's now.
    void write_state(const std::string& json, int age = 2) {
        test::write_file(m_state_path, json);
        const auto written =
            std::chrono::system_clock::time_point(std::chrono::microseconds(m_now.utc_micros() - age * 1'000'000LL));
        fs::last_write_time(m_state_path, std::chrono::file_clock::from_sys(written));
    }
    void hold_daemon_lock() {
        m_daemon = std::make_unique<LumivaneInstanceLock>(m_lock_path);
        ASSERT_TRUE(m_daemon->acquire());
    }

    // Runs `step` while the settings folder refuses every write (also for root).
    void with_read_only_folder(const std::function<void()>& step) {
        fs::permissions(m_dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        {
            test::UnprivilegedFiles unprivileged;
            step();
        }
        fs::permissions(m_dir.path(), fs::perms::owner_all);
    }

    // Answers the exclusion dialog that the next click opens.
    void answer_dialog(const std::function<void(settings::AddExcludedAppDialog&)>& answer) {
        QTimer::singleShot(0, [answer] {
            auto* dialog = qobject_cast<settings::AddExcludedAppDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            answer(*dialog);
        });
    }
    static void choose(settings::AddExcludedAppDialog& dialog, const QString& typed) {
        dialog.search_box()->setText(typed);
        dialog.list_widget()->setCurrentRow(0);
        click(dialog.add_button());
    }

    QStringList excluded_rows(settings::TrackingTab& tab) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        QVBoxLayout* list = tab.excluded_list_layout();
        for (int i = 0; i < list->count(); ++i) {
            QWidget* row = list->itemAt(i)->widget();
            if (const auto* empty = qobject_cast<QLabel*>(row)) {
                names << empty->text();
            } else {
                names << row->findChild<ElidedLabel*>()->full_text();
            }
        }
        return names;
    }
    QPushButton* remove_button(settings::TrackingTab& tab, int row) {
        return tab.excluded_list_layout()->itemAt(row)->widget()->findChild<QPushButton*>();
    }
    SettingsValue stored(const char* key) {
        return SettingsValue::parse(test::read_file(m_dir / "settings.json"))[key];
    }

    std::unique_ptr<LumivaneInstanceLock> m_daemon;
};

// ---- General tab ------------------------------------------------------------------------

TEST_F(SettingsTabsTest, GeneralSwitchesStartFromTheFileAndSaveEveryChange) {
    test::write_file(m_dir / "settings.json", R"({"start_minimized": null, "desktop_notifications": true})");
    m_settings->load(true);
    auto page = make_settings_page();
    settings::GeneralTab* general = page->general_tab();
    // Elsewhere than on Windows there is no autostart row.
    EXPECT_EQ(general->autostart_switch(), nullptr);
    EXPECT_EQ(general->findChildren<settings::ControlRow*>().size(), 3);
    EXPECT_FALSE(general->start_minimized_switch()->isChecked());
    EXPECT_TRUE(general->notifications_switch()->isChecked());
    EXPECT_TRUE(general->minimize_to_tray_switch()->isChecked());

    click(general->start_minimized_switch());
    click(general->minimize_to_tray_switch());
    EXPECT_EQ(stored("start_minimized"), true);
    EXPECT_EQ(stored("minimize_to_tray"), false);
    EXPECT_TRUE(m_desktop.messages.empty());
}

TEST_F(SettingsTabsTest, ASwitchWhoseSaveFailsGoesBackAndSaysWhy) {
    auto page = make_settings_page();
    settings::Switch* notifications = page->general_tab()->notifications_switch();
    with_read_only_folder([&] { click(notifications); });
    EXPECT_TRUE(notifications->isChecked());
    EXPECT_EQ(m_settings->get("desktop_notifications"), true); // memory holds what the file holds
    ASSERT_EQ(m_desktop.messages.size(), 1u);                  // put back without a second attempt
    EXPECT_EQ(m_desktop.messages[0].kind, Notice::Warning);
    EXPECT_TRUE(m_desktop.messages[0].text.contains(QString::fromStdString((m_dir / "settings.json").string())))
        << m_desktop.messages[0].text.toStdString();
}

TEST_F(SettingsTabsTest, AutostartSwitchOnWindows) {
    test::RegistryState registry;
    registry.put(kStartupValueName, "\"D:\\Old\\lumivane-dashboard.exe\" --minimized"); // a moved installation
    m_startup =
        std::make_shared<WindowsStartup>(std::make_unique<test::FakeRunKey>(registry), "C:\\Program Files\\Lumivane");
    auto page = make_settings_page();
    settings::GeneralTab* general = page->general_tab();
    ASSERT_NE(general->autostart_switch(), nullptr);
    const auto rows = general->findChildren<settings::ControlRow*>();
    EXPECT_EQ(rows.size(), 4);
    EXPECT_FALSE(general->autostart_switch()->isChecked());

    click(general->autostart_switch());
    EXPECT_EQ(registry.data(kStartupValueName), m_startup->command());

    // A change the registry refuses: the switch goes back and says why, once.
    registry.delete_error = "Access is denied.";
    click(general->autostart_switch());
    EXPECT_TRUE(general->autostart_switch()->isChecked());
    EXPECT_EQ(registry.data(kStartupValueName), m_startup->command());
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_TRUE(m_desktop.messages[0].text.contains(QStringLiteral("Access is denied.")));
}

// ---- Tracking tab: status -----------------------------------------------------------------

TEST_F(SettingsTabsTest, StatusFollowsTheDaemonAndTheExtensionAtEveryPoll) {
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    EXPECT_EQ(value(tracking->tracking_row()), QString::fromUtf8("\u2014"));

    // No daemon, no file.
    page->refresh_data();
    EXPECT_TRUE(page->status_timer()->isActive());
    EXPECT_EQ(value(tracking->tracking_row()), QString::fromUtf8("\u25CF Disconnected"));
    EXPECT_EQ(value(tracking->last_update_row()), "Daemon not running");
    EXPECT_TRUE(value_in(tracking->application_row(), palette::TEXT_MUTED));

    // The daemon runs and the extension writes: live, with the sample as the source gives it.
    hold_daemon_lock();
    const std::string title = "<b>" + std::string(70, 'x') + "</b>";
    write_state(R"({"app": "org.gnome.Nautilus", "title": ")" + title + R"(", "timestamp": ""})");
    tracking->update_status();
    EXPECT_EQ(value(tracking->tracking_row()), QString::fromUtf8("\u25CF Active"));
    EXPECT_EQ(value(tracking->extension_row()), QString::fromUtf8("\u25CF Connected"));
    EXPECT_EQ(value(tracking->application_row()), "org.gnome.Nautilus");
    EXPECT_TRUE(value_in(tracking->application_row(), palette::TEXT_PRIMARY));
    EXPECT_EQ(value(tracking->window_row()), QString::fromStdString(title.substr(0, 57) + "..."));
    EXPECT_EQ(tracking->window_row()->value_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(value(tracking->last_update_row()), "2 seconds ago");

    // A pause set elsewhere (the tray) reaches the status and the pause card at the next poll.
    m_settings->pause_tracking(std::nullopt);
    tracking->update_status();
    EXPECT_EQ(value(tracking->tracking_row()), QString::fromUtf8("\u25CF Paused"));
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\u23F8\uFE0F Paused (Until Resumed)"));
}

// ---- Tracking tab: pause ------------------------------------------------------------------

TEST_F(SettingsTabsTest, PauseCardCountsDownAndResumes) {
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    EXPECT_TRUE(tracking->resume_button()->isHidden());

    click(tracking->pause_buttons()[0]); // 15 min
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\u23F8\uFE0F Paused (15m 00s remaining)"));
    EXPECT_TRUE(tracking->pause_status_label()->styleSheet().contains(QLatin1String(palette::ORANGE)));
    EXPECT_FALSE(tracking->resume_button()->isHidden());
    set_now("2026-03-10T12:00:00.4Z");
    tracking->update_status();
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\u23F8\uFE0F Paused (14m 59s remaining)"));

    // Another choice replaces the running pause; running out returns to tracking.
    click(tracking->pause_buttons()[2]); // 1 hour
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\u23F8\uFE0F Paused (1h 00m remaining)"));
    set_now("2026-03-10T13:00:01Z");
    tracking->update_status();
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    EXPECT_TRUE(tracking->resume_button()->isHidden());

    click(tracking->pause_buttons()[3]); // until resumed
    EXPECT_EQ(stored("paused_until"), "indefinite");
    click(tracking->resume_button());
    EXPECT_EQ(stored("paused_until"), nullptr);
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
}

TEST_F(SettingsTabsTest, APauseThatCannotBeSavedIsNotShownAsPaused) {
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    with_read_only_folder([&] { click(tracking->pause_buttons()[3]); });
    EXPECT_FALSE(m_settings->is_tracking_paused());
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    EXPECT_EQ(m_desktop.messages.size(), 1u);
}

// ---- Tracking tab: interval ---------------------------------------------------------------

TEST_F(SettingsTabsTest, IntervalRowShowsWhatTheDaemonSamplesAt) {
    const struct {
        SettingsValue stored;
        const char* row;
        int checked; // index of the selected segment, -1 for none
    } cases[] = {
        {3, "3 seconds", 1},    {2, "2 seconds", -1}, {10, "10 seconds", 3},      {true, "3 seconds", -1},
        {"5", "3 seconds", -1}, {0, "3 seconds", -1}, {nullptr, "3 seconds", -1},
    };
    for (const auto& c : cases) {
        m_settings->set("tracking_interval_seconds", c.stored);
        auto page = make_settings_page();
        settings::TrackingTab* tracking = page->tracking_tab();
        EXPECT_EQ(value(tracking->interval_row()), c.row) << c.stored.dump();
        const auto& buttons = tracking->interval_control()->buttons();
        for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
            EXPECT_EQ(buttons[static_cast<std::size_t>(i)]->isChecked(), i == c.checked) << c.stored.dump() << i;
        }
    }
}

TEST_F(SettingsTabsTest, IntervalChoiceIsSavedEveryTimeAndPutBackWhenItCannotBe) {
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    const auto& buttons = tracking->interval_control()->buttons();
    click(buttons[2]);
    EXPECT_EQ(stored("tracking_interval_seconds"), 5);
    fs::remove(m_dir / "settings.json");
    click(buttons[2]); // the same choice again: saved again
    EXPECT_EQ(stored("tracking_interval_seconds"), 5);
    EXPECT_EQ(value(tracking->interval_row()), "5 seconds");

    with_read_only_folder([&] { click(buttons[3]); });
    EXPECT_EQ(m_settings->get("tracking_interval_seconds"), 5);
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_FALSE(buttons[3]->isChecked());
    EXPECT_EQ(value(tracking->interval_row()), "5 seconds");
    EXPECT_EQ(m_desktop.messages.size(), 1u);
}

// ---- Tracking tab: excluded applications -----------------------------------------------------

TEST_F(SettingsTabsTest, ExclusionsAreAddedFromTheDialogAndRemoved) {
    seed().closed("slack", "general", "2026-03-10T09:00:00Z", "2026-03-10T09:30:00Z");
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    seed().closed("org.gnome.TextEditor", "notes", "2026-03-10T11:00:00Z", "2026-03-10T11:10:00Z");
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"No applications excluded."});

    // The recorded names, sorted as the repository gives them.
    QStringList offered;
    answer_dialog([&](settings::AddExcludedAppDialog& dialog) {
        for (const QString& name : dialog.candidates()) {
            offered << name;
        }
        choose(dialog, QStringLiteral("slack"));
    });
    click(tracking->add_button());
    EXPECT_EQ(offered, (QStringList{"Firefox", "Slack", "Text Editor"}));
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"Slack"});
    EXPECT_EQ(stored("excluded_applications"), SettingsValue::parse(R"(["Slack"])"));

    // A name never recorded; the one excluded is not offered again.
    answer_dialog([&](settings::AddExcludedAppDialog& dialog) {
        EXPECT_EQ(dialog.candidates().size(), 2u);
        choose(dialog, QStringLiteral("  Obsidian "));
    });
    click(tracking->add_button());
    EXPECT_EQ(excluded_rows(*tracking), (QStringList{"Slack", "Obsidian"}));

    // Removing takes every entry equal to it after trimming and case folding.
    m_settings->set("excluded_applications", SettingsValue::parse(R"(["Slack", " slack", "Obsidian"])"));
    click(remove_button(*tracking, 0)); // "Slack": the rows shown were made before the change
    EXPECT_EQ(m_settings->get_excluded_applications(), SettingsValue::parse(R"(["Obsidian"])"));
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"Obsidian"});
}

TEST_F(SettingsTabsTest, AnExclusionThatCannotBeSavedIsNotApplied) {
    seed().closed("slack", "general", "2026-03-10T09:00:00Z", "2026-03-10T09:30:00Z");
    auto page = make_settings_page();
    settings::TrackingTab* tracking = page->tracking_tab();
    with_read_only_folder([&] {
        answer_dialog([&](settings::AddExcludedAppDialog& dialog) { choose(dialog, QStringLiteral("Slack")); });
        click(tracking->add_button());
    });
    ASSERT_EQ(m_desktop.messages.size(), 1u);
    EXPECT_EQ(m_desktop.messages[0].kind, Notice::Warning);
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"No applications excluded."});
    // Neither this process nor the daemon hides it: the daemon reads only the file.
    EXPECT_FALSE(m_settings->is_application_excluded("slack"));
    const auto detected = repository()->get_all_detected_applications().value;
    EXPECT_EQ(detected, std::vector<std::string>{"Slack"});

    // A removal that cannot be saved leaves the name in the list.
    m_settings->add_excluded_application("Slack");
    page = make_settings_page();
    tracking = page->tracking_tab();
    with_read_only_folder([&] { click(remove_button(*tracking, 0)); });
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"Slack"});
    EXPECT_TRUE(m_settings->is_application_excluded("slack"));
}

TEST_F(SettingsTabsTest, ALongExcludedNameEndsInAnEllipsisWithTheWholeNameAsTooltip) {
    const std::string name =
        "org.example.DesktopApplicationWithAVeryLongReverseDomainNameIdentifier.Workbench.Professional";
    m_settings->add_excluded_application(name);
    auto page = make_settings_page();
    page->resize(839, 600); // beside the sidebar in a window of the smallest size
    page->stack()->setCurrentIndex(1);
    page->show();
    QCoreApplication::processEvents();
    QWidget* row = page->tracking_tab()->excluded_list_layout()->itemAt(0)->widget();
    const QLabel* label = row->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), QString::fromStdString(name));
    // The Remove button stays in sight beside it.
    const QPushButton* remove = remove_button(*page->tracking_tab(), 0);
    EXPECT_LE(label->mapTo(row, QPoint(label->width(), 0)).x(), remove->x());
    EXPECT_LE(remove->mapTo(page.get(), QPoint(remove->width(), 0)).x(), page->width());
}

TEST_F(SettingsTabsTest, BadStoredValuesNeverStopThePage) {
    test::write_file(m_dir / "settings.json", R"({"excluded_applications": [1, "Slack", null, {"a": 2}],
                                                  "tracking_interval_seconds": true, "paused_until": 5})");
    m_settings->load(true);
    auto page = make_settings_page(false); // no repository: the dialog offers nothing
    settings::TrackingTab* tracking = page->tracking_tab();
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"Slack"});
    EXPECT_EQ(value(tracking->interval_row()), "3 seconds");
    EXPECT_EQ(tracking->pause_status_label()->text(), QString::fromUtf8("\U0001F7E2 Tracking Active"));
    page->refresh_data();

    answer_dialog([&](settings::AddExcludedAppDialog& dialog) {
        EXPECT_TRUE(dialog.candidates().empty());
        click(dialog.cancel_button());
    });
    click(tracking->add_button());
    click(remove_button(*tracking, 0));
    // What is not text stays; it excludes nothing.
    EXPECT_EQ(stored("excluded_applications"), SettingsValue::parse(R"([1, null, {"a": 2}])"));
    EXPECT_EQ(excluded_rows(*tracking), QStringList{"No applications excluded."});

    // A list replaced by something that is no list at all.
    m_settings->set("excluded_applications", "Slack");
    page = make_settings_page();
    EXPECT_EQ(excluded_rows(*page->tracking_tab()), QStringList{"No applications excluded."});
}

} // namespace
} // namespace lumivane

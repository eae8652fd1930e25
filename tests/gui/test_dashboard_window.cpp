#include "gui/dashboard_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "gui/page_fixture.h"
#include "gui/pages/dashboard.h"
#include "gui/pages/dashboard_active_card.h"
#include "gui/pages/dashboard_header.h"
#include "gui/pages/settings.h"
#include "gui/sidebar.h"
#include "gui/toast.h"
#include "gui/tray.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

using Call = std::pair<PageCall, int>;

// Spins the event loop until `done` holds or five seconds have passed.
template <typename Pred> bool run_until(Pred done) {
    QDeadlineTimer deadline(5000);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

DateTime noon(int year, int month, int day) {
    return *DateTime::from_civil({year, month, day, 12, 0, 0, 0});
}

class MainWindowTest : public ::testing::Test, public test::PageFixture {
protected:
    MainWindowTest() { m_now = noon(2026, 3, 10); }

    // The database file does not exist: every read gives its empty result.
    std::unique_ptr<MainWindow> make_window(int refresh_seconds = 5) {
        MainWindowOptions options = m_options;
        options.page_call_probe = [this](PageCall call, int index) {
            calls.emplace_back(call, index);
            if (fail && fail(call, index)) {
                throw std::runtime_error("boom");
            }
        };
        return std::make_unique<MainWindow>(repository(), context(), refresh_seconds, options);
    }

    int count(PageCall call, int index) const {
        int n = 0;
        for (const auto& c : calls) {
            n += (c == Call{call, index}) ? 1 : 0;
        }
        return n;
    }
    std::vector<int> reloads() const {
        std::vector<int> out;
        for (const auto& c : calls) {
            if (c.first == PageCall::Reload) {
                out.push_back(c.second);
            }
        }
        return out;
    }

    test::ScopedEnv m_data_home{"XDG_DATA_HOME", m_dir.path().c_str()};
    MainWindowOptions m_options;
    std::vector<Call> calls;
    std::function<bool(PageCall, int)> fail;
};

TEST_F(MainWindowTest, BuildsTheSevenPagesAndShowsTodayAtOnce) {
    auto window = make_window();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumivane"));
    auto* stack = window->findChild<QStackedWidget*>(QStringLiteral("page_stack"));
    ASSERT_NE(stack, nullptr);
    const char* names[] = {"dashboard_page", "timeline_page", "applications_page", "insights_page",
                           "goals_page",     "reports_page",  "settings_page"};
    ASSERT_EQ(stack->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(stack->widget(i)->objectName(), QString::fromLatin1(names[i])) << i;
    }
    EXPECT_EQ(window->current_index(), 0);
    EXPECT_TRUE(window->findChild<detail::Sidebar*>()->buttons()[0]->is_active());
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 10));
    EXPECT_EQ(reloads(), std::vector<int>{0}); // before the window is first shown
    EXPECT_NE(window->repository(), nullptr);
    EXPECT_FALSE(window->findChild<detail::ToastPopup*>()->isVisible());
}

TEST_F(MainWindowTest, NavigationSwitchesAtOnceAndReloadsOnTheNextPass) {
    auto window = make_window();
    calls.clear();
    window->on_nav_click(kApplicationsPageIndex);
    EXPECT_EQ(window->current_index(), kApplicationsPageIndex);
    EXPECT_TRUE(window->findChild<detail::Sidebar*>()->buttons()[2]->is_active());
    // Timeline's pagination is reset on every switch, whichever pages are involved.
    EXPECT_EQ(calls, (std::vector<Call>{{PageCall::ResetPagination, kTimelinePageIndex}}));
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads(), std::vector<int>{kApplicationsPageIndex});

    calls.clear();
    window->on_nav_click(kApplicationsPageIndex); // the current page
    window->on_nav_click(-1);
    window->on_nav_click(kPageCount);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainWindowTest, QuickSwitchesReloadOnlyThePageFinallyShown) {
    auto window = make_window();
    calls.clear();
    window->on_nav_click(kTimelinePageIndex);
    window->on_nav_click(kInsightsPageIndex);
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads(), std::vector<int>{kInsightsPageIndex});
    EXPECT_EQ(count(PageCall::ResetPagination, kTimelinePageIndex), 2);

    calls.clear();
    window->on_nav_click(kGoalsPageIndex); // holds no data
    QCoreApplication::processEvents();
    EXPECT_TRUE(reloads().empty());

    auto* dashboard = window->findChild<DashboardPage*>();
    window->on_nav_click(kDashboardPageIndex);
    QCoreApplication::processEvents();
    calls.clear();
    emit dashboard->view_all_requested();
    EXPECT_EQ(window->current_index(), kApplicationsPageIndex);
}

TEST_F(MainWindowTest, TimersUseTheRefreshPeriodAndOneSecond) {
    auto window = make_window(7);
    auto* refresh = window->findChild<QTimer*>(QStringLiteral("refresh_timer"));
    auto* tick = window->findChild<QTimer*>(QStringLiteral("tick_timer"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(refresh->isActive());
    EXPECT_TRUE(tick->isActive());
    EXPECT_EQ(refresh->interval(), 7000);
    EXPECT_EQ(tick->interval(), 1000);
    EXPECT_FALSE(refresh->isSingleShot());

    auto short_period = make_window(1);
    EXPECT_EQ(short_period->refresh_seconds(), 2);
    EXPECT_EQ(short_period->findChild<QTimer*>(QStringLiteral("refresh_timer"))->interval(), 2000);
    auto huge_period = make_window(3'000'000);
    EXPECT_GT(huge_period->findChild<QTimer*>(QStringLiteral("refresh_timer"))->interval(), 0);
}

TEST_F(MainWindowTest, RefreshReloadsOnlyTheCurrentPageAndTheTickAlwaysRuns) {
    m_options.refresh_interval_ms = 5;
    m_options.tick_interval_ms = 5;
    auto window = make_window();
    window->on_nav_click(kGoalsPageIndex);
    QCoreApplication::processEvents();
    calls.clear();
    ASSERT_TRUE(run_until([&] { return count(PageCall::Tick, kDashboardPageIndex) >= 3; }));
    EXPECT_TRUE(reloads().empty()); // Goals is never reloaded

    window->on_nav_click(kTimelinePageIndex);
    calls.clear();
    ASSERT_TRUE(run_until([&] { return count(PageCall::Reload, kTimelinePageIndex) >= 3; }));
    for (int index : reloads()) {
        EXPECT_EQ(index, kTimelinePageIndex);
    }
}

TEST_F(MainWindowTest, FailingReloadsAreReportedAndTheWindowGoesOn) {
    m_options.tick_interval_ms = 5;
    fail = [](PageCall, int) { return true; };
    testing::internal::CaptureStderr();
    auto window = make_window(); // the first reload fails inside the constructor
    window->on_nav_click(kReportsPageIndex);
    QCoreApplication::processEvents();
    const int ticks_before = count(PageCall::Tick, kDashboardPageIndex);
    ASSERT_TRUE(run_until([&] { return count(PageCall::Tick, kDashboardPageIndex) >= ticks_before + 3; }));
    window->refresh_dashboard();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find("[Lumivane] Error: refresh exception if any: boom"), std::string::npos) << err;
    EXPECT_NE(err.find("boom"), err.rfind("boom"));
    EXPECT_EQ(window->current_index(), kReportsPageIndex);
    EXPECT_EQ(count(PageCall::Reload, kReportsPageIndex), 2);
    EXPECT_TRUE(window->findChild<QTimer*>(QStringLiteral("tick_timer"))->isActive());
    EXPECT_TRUE(window->findChild<QTimer*>(QStringLiteral("refresh_timer"))->isActive());

    // Once the error is gone, reloads work again.
    fail = nullptr;
    calls.clear();
    window->on_nav_click(kInsightsPageIndex);
    QCoreApplication::processEvents();
    EXPECT_EQ(reloads(), std::vector<int>{kInsightsPageIndex});
}

TEST_F(MainWindowTest, DataResetReloadsEveryDataPageOnceInOrder) {
    auto window = make_window();
    window->on_nav_click(kReportsPageIndex);
    QCoreApplication::processEvents();
    calls.clear();
    emit window->findChild<SettingsPage*>()->data_reset_requested();
    EXPECT_EQ(reloads(), (std::vector<int>{0, 1, 2, 3, 5, 6}));

    // A failing page ends the fan-out there.
    calls.clear();
    fail = [](PageCall call, int index) { return call == PageCall::Reload && index == kInsightsPageIndex; };
    testing::internal::CaptureStderr();
    emit window->findChild<SettingsPage*>()->data_reset_requested();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reloads(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_NE(err.find("boom"), std::string::npos);
}

// The Settings page polls the tracking status only while it is the page shown, in the tray too.
TEST_F(MainWindowTest, SettingsStatusPollRunsOnlyWhileSettingsIsTheCurrentPage) {
    auto window = make_window();
    QTimer* poll = window->findChild<SettingsPage*>()->status_timer();
    window->show();
    emit window->findChild<SettingsPage*>()->data_reset_requested(); // ended while on the Dashboard page
    EXPECT_FALSE(poll->isActive());

    window->on_nav_click(kSettingsPageIndex);
    QCoreApplication::processEvents();
    EXPECT_TRUE(poll->isActive());
    window->hide(); // to the tray: the refresh there starts it again
    EXPECT_FALSE(poll->isActive());
    window->refresh_dashboard();
    EXPECT_TRUE(poll->isActive());

    window->show();
    window->on_nav_click(kReportsPageIndex);
    EXPECT_FALSE(poll->isActive());
    emit window->findChild<SettingsPage*>()->data_reset_requested();
    window->hide();
    emit window->findChild<SettingsPage*>()->data_reset_requested();
    EXPECT_FALSE(poll->isActive());
}

TEST_F(MainWindowTest, DateSlotsMoveTheDayButNeverPastToday) {
    auto window = make_window();
    auto* dashboard = window->findChild<DashboardPage*>();
    calls.clear();

    emit dashboard->date_changed(+1); // today stays today and still reloads
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 10));
    EXPECT_EQ(count(PageCall::Reload, 0), 1);

    emit dashboard->date_changed(-1);
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 9));
    emit dashboard->custom_date_selected(QDate(1987, 6, 1)); // far back is fine
    EXPECT_EQ(window->selected_date(), Date(1987, 6, 1));
    emit dashboard->custom_date_selected(QDate(2030, 1, 1));
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 10));
    emit dashboard->custom_date_selected(QDate()); // not a date: ignored
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 10));
    EXPECT_EQ(count(PageCall::Reload, 0), 4);

    // Past midnight the window keeps its day until the user moves.
    emit dashboard->date_changed(-1);
    m_now = noon(2026, 3, 11);
    window->refresh_dashboard();
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 9));
    emit dashboard->date_changed(+1);
    emit dashboard->date_changed(+1);
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 11));

    emit dashboard->date_changed(-5);
    auto* toast = window->findChild<detail::ToastPopup*>();
    window->show();
    emit dashboard->reset_date_requested();
    EXPECT_EQ(window->selected_date(), Date(2026, 3, 11));
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->title_label()->text(), QStringLiteral("Dashboard refreshed"));
    EXPECT_EQ(toast->message_label()->text(), QStringLiteral("Your dashboard has been updated."));
}

TEST_F(MainWindowTest, ToastSitsAtTheRightBelowTheDashboardHeader) {
    auto window = make_window();
    window->setMinimumSize(0, 0);
    window->show(); // a hidden window gets its resize events only when shown
    window->resize(1000, 600);
    QCoreApplication::processEvents();
    auto* toast = window->findChild<detail::ToastPopup*>();
    auto* dashboard = window->findChild<DashboardPage*>();
    emit dashboard->reset_date_requested();
    EXPECT_EQ(toast->width(), 260);
    const auto header_corner = [&] {
        return dashboard->mapTo(window->centralWidget(), dashboard->header_geometry().bottomRight());
    };
    EXPECT_EQ(toast->geometry().right(), header_corner().x()); // flush with the reset button
    // At rest it covers none of the header's controls (the switch and the reset button).
    QElapsedTimer slide;
    slide.start();
    ASSERT_TRUE(run_until([&] { return slide.elapsed() > 300; })); // the slide in has ended
    ASSERT_TRUE(toast->isVisible());
    const QRect resting = toast->geometry();
    for (QWidget* control : {static_cast<QWidget*>(dashboard->view_toggle()),
                             static_cast<QWidget*>(dashboard->reset_button())}) {
        const QRect at(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
        EXPECT_FALSE(resting.intersects(at)) << resting.y() << " vs " << at.bottom();
    }
    EXPECT_EQ(resting.top(), header_corner().y() + 1 + 10);
    window->resize(1200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(toast->geometry().right(), header_corner().x());
    // Elsewhere than on the Dashboard page it keeps to the window's top right.
    window->on_nav_click(kGoalsPageIndex);
    emit dashboard->reset_date_requested();
    EXPECT_EQ(toast->x(), 1200 - 260 - 18);
    EXPECT_EQ(toast->y(), 18 - 10); // where its slide starts
}

TEST(ClampToAvailable, KeepsTheWindowOnTheScreen) {
    // Available sizes as the toolkit reports them: the screen's pixels over the ratio,
    // rounded to the nearest (a 1366 x 768 screen at 1.4 gives 976 x 549).
    struct Case {
        QSize wanted, available;
        double ratio;
        QSize expected;
    } cases[] = {
        {{1280, 820}, {1371, 857}, 1.4, {1280, 820}}, // 1920 x 1200: the default size, untouched
        {{1280, 820}, {976, 549}, 1.4, {976, 548}},   // 1366 x 768: 1366 x 767 pixels, not 769
        {{1024, 680}, {976, 549}, 1.4, {976, 548}},   // the minimum size likewise
        {{1280, 820}, {914, 514}, 1.4, {913, 513}},   // 1280 x 720: 1278 x 718 pixels
        {{1280, 820}, {975, 520}, 1.0, {975, 520}},   {{1024, 680}, {1371, 740}, 1.0, {1024, 680}},
        {{1024, 680}, {1000, 2000}, 1.0, {1000, 680}}, {{1280, 820}, {}, 1.4, {1280, 820}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamp_to_available(c.wanted, c.available, c.ratio), c.expected) << c.available.width();
    }
    // Every screen side at the usual ratios: the window's pixels (rounded back the same way)
    // never exceed the screen and give up at most one logical pixel more than needed.
    for (const double ratio : {1.0, 1.25, 1.4, 1.5, 1.75, 2.0}) {
        for (int pixels = 480; pixels <= 2400; ++pixels) {
            const int logical = qRound(pixels / ratio);
            const int fitted = clamp_to_available({5000, 5000}, {logical, logical}, ratio).width();
            EXPECT_LE(qRound(fitted * ratio), pixels) << pixels << " at " << ratio;
            EXPECT_GE(fitted, logical - 2) << pixels << " at " << ratio;
        }
    }
}

// A close as the window system delivers it, from the window's title bar: true when it was
// accepted.
bool close_from_title_bar(QWidget& window) {
    return window.windowHandle() != nullptr && window.windowHandle()->close();
}

TEST_F(MainWindowTest, CloseHandlerCanKeepTheWindow) {
    // The handler takes the close over the way the tray does when it keeps the program: it
    // refuses the close and hides the window.
    m_options.setup_tray = [](MainWindow& w) {
        w.set_close_handler([&w](QCloseEvent* event) {
            event->ignore();
            w.hide();
            return true;
        });
    };
    auto window = make_window();
    window->show();
    int last_closed = 0;
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, window.get(), [&] { ++last_closed; });
    EXPECT_FALSE(close_from_title_bar(*window));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(last_closed, 0); // the program goes on
    QCoreApplication::processEvents();
    EXPECT_EQ(last_closed, 0);
    window->show(); // and the window comes back
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingGoesThroughTheTray) {
    // Wired as the program wires it.
    TrayController* tray = nullptr;
    m_options.setup_tray = [&](MainWindow& w) {
        tray = new TrayController(
            &w, [&w] { w.refresh_dashboard(); }, *m_settings);
        tray->setup_tray_icon();
        w.set_close_handler([tray](QCloseEvent* event) {
            tray->handle_window_close(event);
            return true;
        });
    };
    auto window = make_window();
    ASSERT_NE(tray, nullptr);
    window->show();
    const bool accepted = close_from_title_bar(*window);
    EXPECT_FALSE(window->isVisible());
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(accepted); // hidden in the tray
        EXPECT_FALSE(tray->force_quit());
    } else {
        // Nothing could bring a hidden window back: the close ends the program.
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(tray->force_quit());
        EXPECT_FALSE(tray->tray_icon()->isVisible());
    }
}

TEST(MainWindowParts, InjectedPartsLeaveTheUsersSettingsFileAlone) {
    // A home whose settings file holds a timed pause that ran out long ago: any settings
    // manager that read it would clear the pause and write the file back.
    test::TempDir home;
    test::ScopedEnv home_env("HOME", home.path().c_str());
    test::ScopedEnv data_env("XDG_DATA_HOME", nullptr);
    const std::filesystem::path real = home / ".local/share/lumivane/settings.json";
    ASSERT_EQ(default_settings_path(), real);
    const std::string content = R"({"paused_until": "2020-01-01T00:00:00+00:00", "excluded_applications": []})";
    test::write_file(real, content);
    const auto written_at = std::filesystem::last_write_time(real);

    test::PageFixture parts;
    parts.seed().open("firefox", "Inbox", "2026-03-10T11:58:00Z", "2026-03-10T11:59:55Z");
    MainWindowOptions options;
    options.setup_tray = [&parts](MainWindow& w) {
        auto* tray = new TrayController(
            &w, [&w] { w.refresh_dashboard(); }, *parts.m_settings);
        tray->setup_tray_icon();
    };
    MainWindow window(parts.repository(), parts.context(), 5, options);
    window.show();
    for (int index = 0; index < kPageCount; ++index) {
        window.on_nav_click(index);
        QCoreApplication::processEvents();
    }
    window.findChild<DashboardPage*>()->tick_active_session();
    window.findChild<TrayController*>()->update_tray_menu();

    EXPECT_EQ(window.findChild<DashboardPage*>()->active_card()->state(), dashboard::ActiveCard::State::Active);
    EXPECT_EQ(test::read_file(real), content);
    EXPECT_EQ(std::filesystem::last_write_time(real), written_at);
}

} // namespace
} // namespace lumivane

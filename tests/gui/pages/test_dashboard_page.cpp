/*
 * Drives the dashboard page over a small seeded week and reads what its cards, charts and buttons
 * show. Data reaches the page in two ways: a test loads a snapshot of a day and hands it to
 * refresh, while the live card is filled by tick_active_session, which reads the open session
 * itself. What the user asks for, such as another day, leaves the page as signals, and these are
 * caught with spies. What counts as today follows the fixture's clock, so tests move that clock
 * and then refresh or tick again.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "charts/daily_usage_chart.h"
#include "gui/elided_label.h"
#include "gui/page_fixture.h"
#include "gui/pages/dashboard.h"
#include "gui/pages/dashboard_active_card.h"
#include "gui/pages/dashboard_activity_card.h"
#include "gui/pages/dashboard_header.h"
#include "gui/pages/dashboard_hero_card.h"
#include "gui/pages/dashboard_top_apps.h"

namespace lumivane {
namespace {

using dashboard::ActiveCard;

// The seeded rows give the figures used below. 10 March has 60 + 30 + 10 = 100 minutes in three
// rows, 8 March 180 minutes and 5 March 20 minutes, one row each.
class DashboardPageTest : public ::testing::Test, public test::PageFixture {
protected:
    void SetUp() override {
        // The shown day (Tuesday 10 March) and the six days before it.
        seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
        seed().closed("code", "main.cpp", "2026-03-10T08:00:00Z", "2026-03-10T08:30:00Z");
        seed().closed("code", "util.cpp", "2026-03-10T08:30:00Z", "2026-03-10T08:40:00Z");
        seed().closed("code", "main.cpp", "2026-03-08T08:00:00Z", "2026-03-08T11:00:00Z");
        seed().closed("slack", "general", "2026-03-05T09:00:00Z", "2026-03-05T09:20:00Z");
        // Built after the rows are in place, with its repository but without a snapshot, so a test
        // that needs figures must refresh first.
        page = make_page<DashboardPage>();
    }

    // Uses the repository that the page also holds. Loading changes nothing on the page; the
    // snapshot must be given to refresh.
    DashboardSnapshot snapshot_of(const Date& day) { return repository()->load_snapshot(day); }

    // Declared in the derived class, so it is destroyed before the fixture's settings, clock, icon
    // table and repository, which it was built with.
    std::unique_ptr<DashboardPage> page;
};

TEST_F(DashboardPageTest, BeforeTheFirstRefreshShowsDashes) {
    EXPECT_EQ(page->date_button()->text(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(page->timeline_card()->screen_value()->text(), QString::fromUtf8("\u2014"));
    // Switching to Week before any snapshot changes the header and chart, not the figures.
    page->view_toggle()->week_button()->click();
    EXPECT_EQ(page->timeline_card()->header()->text(), "WEEKLY ACTIVITY");
    // Index 1 of the stack is the weekly chart, index 0 the hourly one.
    EXPECT_EQ(page->timeline_card()->chart_stack()->currentIndex(), 1);
    EXPECT_EQ(page->timeline_card()->sessions_value()->text(), QString::fromUtf8("\u2014"));
    // Nor can the calendar open: the click returns at once.
    QSignalSpy chosen(page.get(), &DashboardPage::custom_date_selected);
    page->date_button()->click();
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(DashboardPageTest, DateHeaderNamesTheShownDay) {
    // Seen from Tuesday 10 March, the two latest days have names of their own and days two to six
    // back go by their weekday. From seven days back the full date is used: 3 March is a Tuesday
    // too, like today. The button shows the full date in every case, with a two-digit day.
    const struct {
        Date day;
        const char* button;
        const char* section;
        const char* subtitle;
    } cases[] = {
        {Date(2026, 3, 10), "March 10, 2026", "TODAY", "Today's Screen Time"},
        {Date(2026, 3, 9), "March 09, 2026", "YESTERDAY", "Yesterday's Screen Time"},
        {Date(2026, 3, 8), "March 08, 2026", "SUNDAY", "Sunday's Screen Time"},
        {Date(2026, 3, 4), "March 04, 2026", "WEDNESDAY", "Wednesday's Screen Time"},
        {Date(2026, 3, 3), "March 03, 2026", "MARCH 03, 2026", "March 03, 2026's Screen Time"},
        {Date(2025, 12, 5), "December 05, 2025", "DECEMBER 05, 2025", "December 05, 2025's Screen Time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        page->refresh(snapshot_of(c.day));
        EXPECT_EQ(page->date_button()->text(), c.button);
        EXPECT_EQ(page->hero_card()->section_label()->text(), c.section);
        EXPECT_EQ(page->hero_card()->subtitle_label()->text(), c.subtitle);
    }
}

TEST_F(DashboardPageTest, NextDayOnlyBeforeToday) {
    QSignalSpy moves(page.get(), &DashboardPage::date_changed);
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    // The shown day is the clock's today, so there is no next day to go to.
    EXPECT_FALSE(page->next_button()->isEnabled());
    EXPECT_EQ(page->next_button()->cursor().shape(), Qt::ArrowCursor);
    // A click on a disabled button emits nothing, which the spy confirms.
    page->next_button()->click();
    EXPECT_EQ(moves.count(), 0);

    page->refresh(snapshot_of(Date(2026, 3, 9)));
    EXPECT_TRUE(page->next_button()->isEnabled());
    EXPECT_EQ(page->next_button()->cursor().shape(), Qt::PointingHandCursor);
    page->next_button()->click();
    page->prev_button()->click();
    page->prev_button()->click();
    // Asserted before the entries are read, since at() needs them to exist. The signal carries a
    // step in days, 1 for next and -1 for previous, not a date.
    ASSERT_EQ(moves.count(), 3);
    EXPECT_EQ(moves.at(0).at(0).toInt(), 1);
    EXPECT_EQ(moves.at(1).at(0).toInt(), -1);
    EXPECT_EQ(moves.at(2).at(0).toInt(), -1);

    QSignalSpy resets(page.get(), &DashboardPage::reset_date_requested);
    // Going back to today has a signal of its own and is not sent as a step.
    page->reset_button()->click();
    EXPECT_EQ(resets.count(), 1);

    // The clock passes midnight: the day shown is no longer today.
    set_now("2026-03-11T00:00:01Z");
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    // The same day as at the start of the test, but it is yesterday by the new clock.
    EXPECT_TRUE(page->next_button()->isEnabled());
}

TEST_F(DashboardPageTest, DayAndWeekFigures) {
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    const auto* card = page->timeline_card();
    EXPECT_EQ(page->view_toggle()->currentText(), "Day");
    EXPECT_EQ(card->header()->text(), "ACTIVITY TIMELINE");
    EXPECT_EQ(card->chart_stack()->currentIndex(), 0);
    // 60 minutes of Firefox and 30 + 10 of the code editor make 100 minutes.
    EXPECT_EQ(card->screen_value()->text(), "1h 40m");
    // Rows are counted, not applications: the editor's two titles count as two sessions.
    EXPECT_EQ(card->sessions_value()->text(), "3");
    EXPECT_EQ(card->focused_value()->text(), "1h"); // Firefox, the top application

    QSignalSpy switched(page->view_toggle(), &dashboard::SegmentedToggle::currentTextChanged);
    // The click alone switches header, chart and figures; no new snapshot is passed, so the one
    // already given holds the week's figures too.
    page->view_toggle()->week_button()->click();
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(card->header()->text(), "WEEKLY ACTIVITY");
    EXPECT_EQ(card->chart_stack()->currentIndex(), 1);
    // The seven days' own figures: 5 rows, and VS Code's 3h 40m over the week.
    EXPECT_EQ(card->screen_value()->text(), "5h");
    // The week from 4 to 10 March has three rows on the 10th and one each on the 8th and the 5th:
    // 100 + 180 + 20 = 300 minutes. The editor leads with 40 + 180 = 220 minutes, although Firefox
    // leads on the day itself.
    EXPECT_EQ(card->sessions_value()->text(), "5");
    EXPECT_EQ(card->focused_value()->text(), "3h 40m");

    // A refresh keeps the view; the current segment again emits nothing.
    page->refresh(snapshot_of(Date(2026, 3, 9)));
    EXPECT_EQ(page->view_toggle()->currentText(), "Week");
    // The week moves with the shown day: the one ending on the 9th keeps only the rows of the 8th
    // and the 5th.
    EXPECT_EQ(card->sessions_value()->text(), "2"); // 3 to 9 March
    page->view_toggle()->week_button()->click();
    EXPECT_EQ(switched.count(), 1);

    page->view_toggle()->day_button()->click();
    EXPECT_EQ(card->chart_stack()->currentIndex(), 0);
    // 9 March has no rows. With a snapshot in hand the card shows zeros; dashes are for the time
    // before the first one.
    EXPECT_EQ(card->screen_value()->text(), "0m");
    EXPECT_EQ(card->sessions_value()->text(), "0");
    EXPECT_EQ(card->focused_value()->text(), "0m");
}

TEST_F(DashboardPageTest, BothChartsGetEveryRefresh) {
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    // The value at index 10 is the hour from 10 to 11, which Firefox fills completely: 1.0 hours.
    EXPECT_DOUBLE_EQ(page->daily_chart()->values()[10], 1.0);
    // The weekly chart has its data although the Day view is the one in front, so switching views
    // needs no reload.
    const auto& days = page->timeline_card()->weekly_chart()->days();
    ASSERT_EQ(days.size(), 7u);
    // The days run from oldest to newest, with the shown day last; its 6000 seconds are the 100
    // minutes of 10 March.
    EXPECT_EQ(days.back().day, Date(2026, 3, 10));
    EXPECT_EQ(days.back().duration_seconds, 6000);
}

TEST_F(DashboardPageTest, HourlyTooltipNamesTheWholeMinutesOfTheRealSeconds) {
    // Monday 9 March, a day of its own. The hour's value reaches the chart as rounded hours
    // (59 min 03 s is 0.98 h, 58.8 min); the tooltip must not take its minutes from that.
    seed().closed("firefox", "a", "2026-03-09T09:00:00Z", "2026-03-09T09:59:03Z");
    // 30 minutes 58 seconds must read "30m": seconds are cut off, not rounded.
    seed().closed("firefox", "b", "2026-03-09T11:00:00Z", "2026-03-09T11:30:58Z");
    // Under a minute reads "0m", which differs from the empty text of an hour without activity,
    // such as 10.
    seed().closed("firefox", "c", "2026-03-09T13:00:00Z", "2026-03-09T13:00:36Z");
    // A full hour reads "60m", not "1h".
    seed().closed("firefox", "d", "2026-03-09T15:00:00Z", "2026-03-09T16:00:00Z");
    seed().closed("firefox", "e", "2026-03-09T17:00:00Z", "2026-03-09T17:45:30Z"); // overlapping titles
    seed().closed("code", "f", "2026-03-09T17:30:00Z", "2026-03-09T17:59:59Z");    // unite to 59 min 59 s
    // Split at 20:00 into 29 minutes 30 seconds and 15 minutes, so hour 19 reads "29m" and hour 20
    // "15m".
    seed().closed("code", "g", "2026-03-09T19:30:30Z", "2026-03-09T20:15:00Z");    // across two hours
    const struct {
        int hour;
        const char* text;
    } cases[] = {{9, "59m"}, {11, "30m"}, {13, "0m"}, {15, "60m"}, {17, "59m"}, {19, "29m"}, {20, "15m"}, {10, ""}};

    page->refresh(snapshot_of(Date(2026, 3, 9)));
    DailyUsageChart* chart = page->daily_chart();
    // The page is never shown, so no layout has given the chart a size; the bars need one to have
    // places to point at.
    chart->resize(770, 250);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        // Only x comes from the bar. The height of 40 is the same for full, short and empty hours,
        // so the hour under the mouse has to be found from x.
        const QPointF centre(chart->bar_rects()[static_cast<std::size_t>(c.hour)].center().x(), 40);
        QMouseEvent move(QEvent::MouseMove, centre, chart->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Delivered directly and handled before the call returns, so the hovered hour can be read
        // on the next line without running the event loop.
        QCoreApplication::sendEvent(chart, &move);
        // Stops here if another hour is hovered, since the tooltip text would then belong to that
        // one.
        ASSERT_EQ(chart->hovered_index(), c.hour);
        EXPECT_EQ(chart->tooltip_text(), QString::fromLatin1(c.text));
    }
}

TEST_F(DashboardPageTest, UnreadableDatabaseShowsItsMessage) {
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    EXPECT_FALSE(page->showing_status());

    // The seeder goes before its file is overwritten. It also leaves m_seed empty, so the next
    // call of seed() opens a new one on the new file.
    m_seed.reset();
    test::write_file(m_db_path, "this is not a database, it only has the name of one");
    // Asks for a day that this test has not loaded yet, so that the file has to be read.
    const DashboardSnapshot failed = snapshot_of(Date(2026, 3, 5));
    // Makes sure that the load really failed; otherwise the checks below would test an ordinary
    // snapshot.
    ASSERT_NE(failed.status_message, "Connected to Lumivane database");
    page->refresh(failed);
    EXPECT_TRUE(page->showing_status());
    EXPECT_EQ(page->status_label()->text().toStdString(), failed.status_message);
    // As plain text, a message that happens to contain markup is shown letter by letter.
    EXPECT_EQ(page->status_label()->textFormat(), Qt::PlainText);
    // The parent is asked because it is what the page hides: isHidden is about a widget's own
    // state and stays false for a child whose parent is hidden.
    EXPECT_TRUE(page->hero_card()->parentWidget()->isHidden());
    EXPECT_TRUE(page->timeline_card()->parentWidget()->isHidden());
    // An empty snapshot carries today, whatever day was asked for.
    EXPECT_EQ(page->date_button()->text(), "March 10, 2026");
    EXPECT_FALSE(page->next_button()->isEnabled());

    // The text file must go first, so that the seeder starts a new database instead of opening
    // something that is none.
    std::filesystem::remove(m_db_path);
    seed().closed("firefox", "News", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    // One good snapshot is enough to take the message away and bring the cards back.
    EXPECT_FALSE(page->showing_status());
    EXPECT_FALSE(page->hero_card()->parentWidget()->isHidden());
}

TEST_F(DashboardPageTest, TopApplicationsAndTheirLinks) {
    page->refresh(snapshot_of(Date(2026, 3, 10)));
    const auto* card = page->top_apps_card();
    // The summary adds up both applications, 60 + 40 minutes.
    EXPECT_EQ(card->summary_label()->text(), QString::fromUtf8("2 apps tracked today \u00B7 1h 40m total"));
    EXPECT_EQ(card->rows()[0]->name_label()->full_text(), "Firefox");
    EXPECT_EQ(card->rows()[0]->duration_label()->text(), "1h");
    EXPECT_FALSE(card->rows()[1]->isHidden());
    // Row widgets exist beyond the two applications and are hidden while they have nothing to
    // show.
    EXPECT_TRUE(card->rows()[2]->isHidden());
    EXPECT_TRUE(card->more_container()->isHidden());

    QSignalSpy view_all(page.get(), &DashboardPage::view_all_requested);
    card->view_all_button()->click();
    // The button's container is hidden here, but click() works on any enabled button, visible or
    // not. Both buttons end in the same signal, hence two.
    card->more_button()->click();
    EXPECT_EQ(view_all.count(), 2);
}

TEST_F(DashboardPageTest, LiveCardFollowsTheTick) {
    auto* card = page->active_card();
    // A fresh open row is live.
    seed().open("firefox", "Inbox", "2026-03-10T11:58:00Z", "2026-03-10T11:59:50Z");
    // The tick finds the open row by itself; this test never calls refresh.
    page->tick_active_session();
    EXPECT_EQ(card->state(), ActiveCard::State::Active);
    EXPECT_EQ(card->app_label()->full_text(), "Firefox");
    // Counted from the session's start at 11:58:00 to the clock's 12:00:00, not to the heartbeat
    // at 11:59:50.
    EXPECT_EQ(card->elapsed_label()->text(), "2m 00s");
    EXPECT_EQ(card->category_badge_label()->text(), QString::fromUtf8("\U0001F310 BROWSERS"));

    // Each tick advances the timer.
    set_now("2026-03-10T12:00:01Z");
    page->tick_active_session();
    // The heartbeat is now 11 seconds old and the row still counts as live, so the timer goes on
    // although nothing was written.
    EXPECT_EQ(card->elapsed_label()->text(), "2m 01s");

    // 21 seconds after its last heartbeat the row is stale: nothing is active.
    set_now("2026-03-10T12:00:11Z");
    page->tick_active_session();
    EXPECT_EQ(card->state(), ActiveCard::State::Idle);
    EXPECT_EQ(card->app_label()->full_text(), "No active session");
    // The timer is emptied, not left standing at its last value.
    EXPECT_TRUE(card->elapsed_label()->text().isEmpty());
    EXPECT_TRUE(card->category_badge_label()->isHidden());

    // A pause shows at the next tick, whatever the database holds.
    set_now("2026-03-10T12:00:00Z");
    // With the clock back at noon the heartbeat is only ten seconds old and the row would be live
    // again, so what shows next can come only from the pause.
    m_settings->pause_tracking();
    page->tick_active_session();
    EXPECT_EQ(card->state(), ActiveCard::State::Paused);
    EXPECT_EQ(card->app_label()->full_text(), "Tracking Paused");
    EXPECT_TRUE(card->elapsed_label()->text().isEmpty());
    EXPECT_EQ(card->icon_label()->text(), QString::fromUtf8("\u23F8"));
    EXPECT_EQ(card->category_badge_label()->text(), "PAUSED");
    // The idle state before had hidden the badge, so the pause has to bring it back as well as
    // change its text.
    EXPECT_FALSE(card->category_badge_label()->isHidden());

    // Resumed: the same application gets its badge again.
    m_settings->resume_tracking();
    page->tick_active_session();
    EXPECT_EQ(card->state(), ActiveCard::State::Active);
    EXPECT_EQ(card->category_badge_label()->text(), QString::fromUtf8("\U0001F310 BROWSERS"));
}

TEST_F(DashboardPageTest, TickWithoutRepositoryDoesNothing) {
    // Built by hand without set_repository, unlike the fixture's page. The row seeded next would
    // be live, so staying in the first state shows that nothing was read.
    DashboardPage bare(context());
    seed().open("firefox", "Inbox", "2026-03-10T11:58:00Z", "2026-03-10T11:59:50Z");
    bare.tick_active_session();
    EXPECT_EQ(bare.active_card()->state(), ActiveCard::State::Initial);
}

TEST_F(DashboardPageTest, CalendarChoiceIsEmitted) {
    page->refresh(snapshot_of(Date(2026, 3, 8)));
    QSignalSpy chosen(page.get(), &DashboardPage::custom_date_selected);
    // Filled inside the popup's loop, before the test changes the selection, and checked after the
    // popup has closed.
    QDate opened_with;
    // The popup runs modally; pick a day from inside its loop.
    QTimer::singleShot(0, [&] {
        // The popup is a child of the page and is looked up while the click below is still
        // running. The timer is therefore set before the click.
        auto* popup = page->findChild<dashboard::CalendarPopup*>();
        ASSERT_NE(popup, nullptr);
        opened_with = popup->calendar()->selectedDate();
        popup->calendar()->setSelectedDate(QDate(2026, 12, 25));
        // Setting the selected date does not emit clicked, so the test emits it as a user's click
        // would; this is the choice that closes the popup.
        emit popup->calendar()->clicked(QDate(2026, 12, 25));
    });
    // Returns only when the popup has closed, so the signal, if any, has been caught by then.
    page->date_button()->click();
    // The calendar opens on the day the page shows, 8 March, not on the clock's today.
    EXPECT_EQ(opened_with, QDate(2026, 3, 8));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toDate(), QDate(2026, 12, 25)); // a future day is passed on as chosen
}

TEST_F(DashboardPageTest, CalendarClosedWithoutChoiceEmitsNothing) {
    page->refresh(snapshot_of(Date(2026, 3, 8)));
    QSignalSpy chosen(page.get(), &DashboardPage::custom_date_selected);
    QTimer::singleShot(0, [&] {
        auto* popup = page->findChild<dashboard::CalendarPopup*>();
        ASSERT_NE(popup, nullptr);
        // Rejecting the dialog ends its modal loop without a choice; without this the click below
        // would not return.
        popup->reject();
    });
    page->date_button()->click();
    // The calendar had 8 March selected from the start, but a selection alone is not passed on.
    EXPECT_EQ(chosen.count(), 0);
}

} // namespace
} // namespace lumivane

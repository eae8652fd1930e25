/*
 * Checks the insights page from the inside out: first the functions that make its texts and
 * geometry, then the chart, rows and grid, and last the whole page against a seeded database. The
 * page tests share one path: seed sessions, set the clock, call refresh_data and read the cards.
 * Seeding has to come before the refresh that is to show it, since the page reads the sessions
 * there. Percentages on this page are rounded down, so shown shares may add up to less than 100.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "gui/page_fixture.h"
#include "gui/elided_label.h"
#include "gui/pages/insights.h"
#include "gui/pages/insights_cards.h"
#include "gui/pages/insights_category_grid.h"
#include "gui/pages/insights_distribution.h"
#include "gui/pages/insights_hourly_chart.h"
#include "gui/pages/insights_texts.h"
#include "gui/palette.h"
#include "gui/sidebar.h"
#include "gui/ui_common.h"

namespace lumivane {
namespace {

using namespace insights;
namespace geo = insights::hourly_geometry;

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// ---- Texts -------------------------------------------------------------------------------

TEST(InsightsTexts, HourRanges) {
    // The edges of the 12-hour clock: hours 0 and 12 both read as 12, with AM and PM telling them
    // apart, and the end of hour 23 wraps round to 12 AM.
    const struct {
        int hour;
        const char* text;
    } cases[] = {{0, "12 AM - 1 AM"}, {11, "11 AM - 12 PM"}, {12, "12 PM - 1 PM"},
                 {15, "3 PM - 4 PM"}, {23, "11 PM - 12 AM"}};
    for (const auto& c : cases) {
        EXPECT_EQ(format_hour_range(c.hour), c.text);
    }
}

// Fewer switches than yesterday is the good direction and the only one shown in green. The
// percentage is cut off, not rounded: 5 against 3 is 66.7% and gives 66. The arrow follows the
// counts rather than the percentage, so 1000 against 1001 still points down although it reads 0%.
// Without a usable count for yesterday, tracked_before decides between a first day and a day
// without switches.
TEST(InsightsTexts, SwitchesAgainstYesterday) {
    const struct {
        std::int64_t today;
        std::optional<std::int64_t> yesterday;
        bool tracked_before;
        const char* text;
        bool green;
    } cases[] = {
        {3, 4, true, "\u2193 25% from yesterday", true},
        {5, 3, true, "\u2191 66% from yesterday", false},
        {4, 4, true, "Same switches as yesterday", false},
        {1000, 1001, true, "\u2193 0% from yesterday", true},
        {0, std::nullopt, false, "First day of tracking", false},
        // A day off, or one long session yesterday, is no first day.
        {6, std::nullopt, true, "No switches yesterday", false},
        {6, 0, true, "No switches yesterday", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SwitchComparison got = compare_switches(c.today, c.yesterday, c.tracked_before);
        EXPECT_EQ(got.text, qs(c.text));
        EXPECT_EQ(got.green, c.green);
    }
    EXPECT_EQ(switches_text(1), "1 switch");
    EXPECT_EQ(switches_text(0), "0 switches");
    EXPECT_EQ(switches_text(3), "3 switches");
}

TEST(InsightsTexts, Figures) {
    EXPECT_EQ(most_used_sub_text(7500, 41), "2h 5m (41% of screen time)");
    EXPECT_EQ(active_hours_text(3.0), "3.0h");
    EXPECT_EQ(active_hours_text(0.4), "0.4h");
    EXPECT_EQ(distribution_text(4320, 38), "1h 12m (38%)");
    // The text passes on a share above 100 as it is. Only the bar beside it is clamped, as the
    // test of the distribution rows shows.
    EXPECT_EQ(distribution_text(42, 140), "42s (140%)");
}

// ---- Hourly chart ------------------------------------------------------------------------

TEST(InsightsHourlyGeometry, BarHeights) {
    // The area is 98 px high, and a value's height is its part of that, rounded down: 1000 / 3600
    // × 98 = 27.2 gives 27. Unused hours get a stub of 2 and used ones at least 3, so that a
    // single second can still be told from nothing. Values outside the range from 0 to the scale
    // are limited to it.
    const struct {
        double value;
        double scale;
        int height;
    } cases[] = {
        {0, 1, 2},         // an unused hour: the stub
        {3600, 3600, 98},  // the largest fills the area
        {1800, 3600, 49},  // halves, rounded down
        {1000, 3600, 27},  // 27.2
        {1, 3600, 3},      // a used hour stands above the stub, never at 0
        {36, 3600, 3},     // 0.98
        {-5, 3600, 2},     // nothing below zero
        {5000, 3600, 98},  // never above the area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(geo::bar_height(c.value, c.scale), c.height);
        EXPECT_GE(geo::bar_height(c.value, c.scale), geo::bar_height(0, c.scale));
    }
}

TEST(InsightsHourlyGeometry, ScaleAndPeak) {
    std::vector<double> zeros(24, 0.0);
    // A scale of 1 for an all-zero day keeps the later division by the scale defined, and -1 says
    // that no hour is to be marked as the peak.
    EXPECT_EQ(geo::scale_max(zeros), 1.0);
    EXPECT_EQ(geo::peak_index(zeros), -1);
    std::vector<double> ties(24, 0.0);
    ties[9] = 600;
    ties[14] = 600;
    ties[3] = 10;
    EXPECT_EQ(geo::scale_max(ties), 600.0);
    EXPECT_EQ(geo::peak_index(ties), 9); // the earlier of equal maxima
}

TEST(InsightsHourlyGeometry, BarsHoverAndLabels) {
    const double w = 500; // slots of 460 / 24
    // The side paddings of 20 leave 460 of the 500 px for 24 slots of about 19.17 each. A bar
    // starts 1 px into its slot and stands on a base line at 118, so a full bar has its top at 20
    // and the stub at 116.
    const double s = 460.0 / 24;
    EXPECT_DOUBLE_EQ(geo::slot_width(w), s);
    EXPECT_EQ(geo::bar_rect(0, 3600, 3600, w), QRectF(21, 20, 16, 98));
    EXPECT_EQ(geo::bar_rect(23, 0, 3600, w), QRectF(20 + 23 * s + 1, 116, 16, 2));
    // At a width of 60 a slot is only 20 / 24, about 0.83 px, and subtracting the spacing would
    // make the bar's width negative. It stays at 2 instead.
    EXPECT_EQ(geo::bar_rect(5, 0, 1, 60).width(), 2); // slots narrower than the spacing

    const struct {
        double x;
        int hour;
    } hover[] = {{19.9, -1}, {20, 0}, {20 + s - 0.01, 0}, {20 + s, 1}, {250, 12}, {480, 23}, {480.1, -1}};
    // A slot includes its left edge and excludes its right one, so 20 + s already belongs to hour
    // 1. The far end is the exception: 480 still counts as hour 23 instead of giving an hour 24.
    // The value 250 is 230 px into the slots, exactly twelve of them, and so the left edge of hour
    // 12.
    for (const auto& h : hover) {
        SCOPED_TRACE(h.x);
        EXPECT_EQ(geo::hovered_hour(h.x, w), h.hour);
    }

    // The glow is centred on the middle of the bar's top edge and grows with the bar's height: 0.8
    // × 98 = 78.4. Its box is two radii wide and high but starts only 0.3 of a radius above the
    // centre, so most of it lies below the bar's top.
    const geo::Glow g = geo::glow(QRectF(21, 20, 16, 98));
    EXPECT_EQ(g.centre, QPointF(29, 20));
    EXPECT_DOUBLE_EQ(g.radius, 0.8 * 98);
    EXPECT_EQ(g.box, QRectF(29 - 78.4, 20 - 0.3 * 78.4, 2 * 78.4, 2 * 78.4));

    // Half of the 98 px area below the top padding: 20 + 49.
    EXPECT_EQ(geo::middle_guide_y(), 69);
    const char* labels[24] = {};
    labels[0] = "12 AM";
    labels[6] = "6 AM";
    labels[12] = "12 PM";
    labels[18] = "6 PM";
    labels[23] = "11 PM";
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(geo::hour_label(i), labels[i] != nullptr ? qs(labels[i]) : QString()) << i;
    }
    EXPECT_EQ(geo::hour_label_rect(QRectF(21, 20, 16, 98)), QRectF(9, 122, 30, 14));
}

// Covers the chart's own state: it starts with 24 zeros and no peak, fills up shorter lists, and
// turns pointer positions into hours with the same geometry as above.
TEST(InsightsHourlyChart, FollowsTheValuesAndThePointer) {
    HourlyChart chart;
    chart.resize(500, geo::HEIGHT);
    EXPECT_EQ(chart.values(), std::vector<double>(24, 0.0));
    EXPECT_EQ(chart.peak_index(), -1);
    EXPECT_EQ(chart.height(), 140);

    std::vector<std::int64_t> hours(20, 0); // short lists are completed with zeros
    hours[15] = 1800;
    chart.set_data(hours); // the first data appear at once
    ASSERT_EQ(chart.values().size(), 24u);
    EXPECT_EQ(chart.values()[15], 1800.0);
    EXPECT_EQ(chart.peak_index(), 15);

    QMouseEvent move(QEvent::MouseMove, QPointF(250, 60), QPointF(250, 60), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the event at once and does not take ownership, so the events can live on
    // the stack and the result can be read on the next line. Calling the widget this way also
    // works without showing it.
    QApplication::sendEvent(&chart, &move);
    EXPECT_EQ(chart.hovered_index(), 12);
    QMouseEvent pad(QEvent::MouseMove, QPointF(5, 60), QPointF(5, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &pad);
    EXPECT_EQ(chart.hovered_index(), -1);
    // The pointer goes back over hour 12 first. Otherwise the index would already be -1 and the
    // Leave event would have nothing to clear.
    QApplication::sendEvent(&chart, &move);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.hovered_index(), -1);
}

// ---- Distribution rows and the category grid ---------------------------------------------

TEST(InsightsDistribution, ProgressFillAndClamp) {
    // The width is the percentage of the available space, rounded down to whole pixels, and is
    // kept between 0 and the full width.
    EXPECT_EQ(progress_fill_width(38, 200), 76);
    EXPECT_EQ(progress_fill_width(33, 100.5), 33); // 33.165
    EXPECT_EQ(progress_fill_width(0, 200), 0);
    EXPECT_EQ(progress_fill_width(140, 200), 200);
    EXPECT_EQ(progress_fill_width(-3, 200), 0);

    AppRow row;
    // This row takes a whole percentage as its third argument, not a ratio from 0 to 1 as the
    // dashboard's row does. The bar stops at 100 while the text keeps the 140 it was given.
    row.set_data(QStringLiteral("Firefox"), 42, 140);
    EXPECT_EQ(row.progress()->pct(), 100);
    EXPECT_EQ(row.duration_label()->text(), "42s (140%)");
    row.set_data(QStringLiteral("Firefox"), 42, -4);
    EXPECT_EQ(row.progress()->pct(), 0);
}

// The columns follow from how many cards of 145 with gaps of 16 fit. If not all fit side by side,
// the cards are spread evenly over the rows needed: 1110 px would hold six, but seven cards then
// become four and three. At 300 px even two cards, 306 wide, do not fit, so there is one column.
// No cards give a shape of 0 by 0.
TEST(InsightsCategoryGrid, Shapes) {
    const struct {
        int count;
        int width;
        int columns;
        int rows;
    } cases[] = {
        {7, 1111, 7, 1}, // 7 × 145 + 6 × 16: side by side
        {7, 1110, 4, 2}, // one pixel less: two balanced rows, not six and one
        {7, 783, 4, 2},  // the page at the minimum window size
        {7, 300, 1, 7},  // room for one card only
        {3, 783, 3, 1},
        {1, 100, 1, 1}, // a card wider than the room still gets a place
        {0, 783, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " cards in " << c.width);
        const GridShape shape = grid_shape(c.count, 145, 16, c.width);
        EXPECT_EQ(shape.columns, c.columns);
        EXPECT_EQ(shape.rows, c.rows);
    }
    // Each card centred in an equal share of the width, the second row under the first.
    const std::vector<QRect> rects = grid_rects(7, QSize(145, 96), 16, QRect(10, 5, 800, 1000));
    ASSERT_EQ(rects.size(), 7u);
    EXPECT_EQ(rects[0], QRect(10 + 27, 5, 145, 96)); // share 200
    EXPECT_EQ(rects[3], QRect(10 + 627, 5, 145, 96));
    EXPECT_EQ(rects[4], QRect(10 + 27, 5 + 112, 145, 96));
}

// ---- The page ----------------------------------------------------------------------------

class InsightsPageTest : public ::testing::Test, public test::PageFixture {
protected:
    // Eight in the evening, later than the sessions the tests seed for a day, so that they all lie
    // in the past when the page reads them.
    InsightsPageTest() { set_now("2026-03-10T20:00:00Z"); }

    std::unique_ptr<InsightsPage> make_insights_page() {
        return make_page<InsightsPage>();
    }
    // Moves the clock on between a change to the database and the next refresh. Ten seconds after
    // eight in the evening is still the same day, so the figures asked for do not change.
    void later() { m_now = m_now.plus_seconds(10); }

    static int visible(const auto& widgets) {
        int n = 0;
        // Counts with isHidden because most of the tests do not show the page, and isVisible would
        // then be false for every card.
        for (const QWidget* w : widgets) {
            n += w->isHidden() ? 0 : 1;
        }
        return n;
    }
};

TEST_F(InsightsPageTest, BeforeTheFirstLoad) {
    auto page = make_insights_page();
    // A page that has not been loaded counts as showing figures, with dashes and zeros in their
    // place. The empty state would claim that there is no usage before anything was read.
    EXPECT_TRUE(page->showing_figures());
    EXPECT_TRUE(page->empty_state()->isHidden());
    EXPECT_EQ(page->most_used_card()->title_label()->text(), "MOST USED APP TODAY");
    EXPECT_EQ(page->most_used_card()->value_label()->full_text(), qs("\u2014"));
    EXPECT_TRUE(page->most_used_card()->icon_label()->isHidden());
    EXPECT_TRUE(page->app_rows().empty());
    EXPECT_EQ(page->hourly_chart()->values(), std::vector<double>(24, 0.0));
}

TEST_F(InsightsPageTest, EmptyStateAndReadStatus) {
    // No database: its status, not the invitation to use Lumivane longer.
    auto page = make_insights_page();
    // Nothing has called seed() so far, so there is no database to read. The status card, the
    // empty state and the figures exclude each other at each step of this test.
    page->refresh_data();
    EXPECT_FALSE(page->status_card()->isHidden());
    EXPECT_TRUE(page->status_label()->text().startsWith("Database not found: "));
    EXPECT_TRUE(page->empty_state()->isHidden());
    EXPECT_FALSE(page->showing_figures());

    // A database without a session today: the empty state.
    seed().closed("firefox", "", "2026-03-09T10:00:00Z", "2026-03-09T11:00:00Z");
    later();
    page->refresh_data();
    EXPECT_TRUE(page->status_card()->isHidden());
    EXPECT_FALSE(page->empty_state()->isHidden());
    EXPECT_FALSE(page->showing_figures());

    // Sessions today bring the figures back.
    seed().closed("firefox", "", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    later();
    page->refresh_data();
    EXPECT_TRUE(page->empty_state()->isHidden());
    EXPECT_TRUE(page->showing_figures());
    // One session has nothing to switch from, so both days count 0 switches. Yesterday's session
    // proves that tracking ran before, which is why the text is not "First day of tracking".
    EXPECT_EQ(page->switches_card()->value_label()->full_text(), "0 switches");
    EXPECT_EQ(page->switches_card()->sub_label()->text(), "No switches yesterday");
}

TEST_F(InsightsPageTest, FiguresOfADay) {
    // Three sessions without a gap fill the hour from 10 to 11: VS Code for 30 and 29 minutes,
    // Firefox for one in between. That makes two switches, an average of 60 / 3 = 20 minutes and a
    // longest session of 30, although VS Code has 59 in total.
    seed().closed("code", "a.cpp", "2026-03-10T10:00:00Z", "2026-03-10T10:30:00Z");
    seed().closed("firefox", "Docs", "2026-03-10T10:30:00Z", "2026-03-10T10:31:00Z");
    seed().closed("code", "b.cpp", "2026-03-10T10:31:00Z", "2026-03-10T11:00:00Z");
    // The key is the name shown on the page, VS Code, and not the "code" stored with the session.
    // It has to be set before the refresh looks the icon up.
    m_icons[QStringLiteral("VS Code")] = QPixmap(24, 24);
    auto page = make_insights_page();
    page->refresh_data();

    EXPECT_EQ(page->most_used_card()->value_label()->full_text(), "VS Code");
    EXPECT_FALSE(page->most_used_card()->icon_label()->isHidden());
    EXPECT_EQ(page->most_used_card()->sub_label()->text(), "59m (98% of screen time)");
    EXPECT_EQ(page->peak_hour_card()->value_label()->full_text(), "10 AM - 11 AM");
    EXPECT_TRUE(page->peak_hour_card()->icon_label()->isHidden());
    EXPECT_EQ(page->peak_hour_card()->sub_label()->text(), "1h active");
    EXPECT_EQ(page->longest_session_card()->value_label()->full_text(), "VS Code");
    EXPECT_EQ(page->longest_session_card()->sub_label()->text(), "Duration: 30m");
    EXPECT_EQ(page->switches_card()->value_label()->full_text(), "2 switches");
    EXPECT_EQ(page->switches_card()->sub_label()->text(), "First day of tracking");

    ASSERT_EQ(page->app_rows().size(), 2u);
    EXPECT_EQ(page->app_rows()[0]->name_label()->full_text(), "VS Code");
    EXPECT_EQ(page->app_rows()[0]->duration_label()->text(), "59m (98%)");
    // 1 of 60 minutes is 1.67% and is cut to 1, and 59 of 60 is 98.33% and becomes 98, so the two
    // shown shares add up to 99.
    EXPECT_EQ(page->app_rows()[1]->duration_label()->text(), "1m (1%)");
    EXPECT_EQ(page->hourly_chart()->peak_index(), 10);

    EXPECT_EQ(page->sessions_block()->value_label()->full_text(), "3");
    EXPECT_EQ(page->sessions_block()->caption_label()->text(), "TOTAL SESSIONS");
    EXPECT_EQ(page->avg_length_block()->value_label()->full_text(), "20m");
    EXPECT_EQ(page->active_app_block()->value_label()->full_text(), "VS Code");
    EXPECT_EQ(page->active_hours_block()->value_label()->full_text(), "1.0h");
    EXPECT_EQ(page->longest_focus_block()->value_label()->full_text(), "30m");

    ASSERT_EQ(page->category_cards().size(), 2u);
    EXPECT_EQ(page->category_cards()[0]->name_label()->text(), "DEVELOPMENT");
    EXPECT_EQ(page->category_cards()[0]->duration_label()->text(), "59m");
    EXPECT_EQ(page->category_cards()[0]->share_label()->text(), "98% of screen time");
}

TEST_F(InsightsPageTest, FiveRowsWhoseSharesCountAllApplications) {
    const char* apps[] = {"code", "firefox", "slack", "spotify", "discord", "gimp", "zoom"};
    // The sessions last 40, 35, 30, 25, 20, 15 and 10 minutes. Hours and minutes all have two
    // digits here, so the timestamps need no padding.
    for (int i = 0; i < 7; ++i) {
        const std::string hour = std::to_string(10 + i);
        seed().closed(apps[i], "", "2026-03-10T" + hour + ":00:00Z",
                      "2026-03-10T" + hour + ":" + std::to_string(10 + 5 * (6 - i)) + ":00Z");
    }
    auto page = make_insights_page();
    page->refresh_data();
    ASSERT_EQ(page->app_rows().size(), 5u);
    // 40 of 175 minutes; the five rows add up to 84%.
    EXPECT_EQ(page->app_rows()[0]->duration_label()->text(), "40m (22%)");
    // 20 of 175 minutes is 11.4%. If only the five rows shown were counted, the total would be 150
    // minutes and this share 13%.
    EXPECT_EQ(page->app_rows()[4]->duration_label()->text(), "20m (11%)");
}

TEST_F(InsightsPageTest, CategoryCardsAreReusedAndKeepTheirIcons) {
    // One application of each of the seven categories, the longest first.
    const char* apps[] = {"code", "firefox", "slack", "spotify", "org.gnome.Settings", "org.gnome.Calculator", "gimp"};
    // Gives the first count applications one session each, starting at 50 minutes and getting 5
    // shorter each time. The order of the list is therefore the order of the category cards, which
    // makes each card's category predictable.
    auto seed_day = [&](int count, const char* day) {
        for (int i = 0; i < count; ++i) {
            const std::string hour = std::to_string(10 + i);
            seed().closed(apps[i], "", std::string(day) + "T" + hour + ":00:00Z",
                          std::string(day) + "T" + hour + ":" + std::to_string(50 - 5 * i) + ":00Z");
        }
    };
    seed_day(7, "2026-03-10");
    auto page = make_insights_page();
    page->refresh_data();
    ASSERT_EQ(page->category_cards().size(), 7u);
    // A copy of the card pointers, not of the cards. Comparing it with the page's list later shows
    // that the very same widgets are still in use and in the same order.
    const std::vector<CategoryCard*> made = page->category_cards();
    EXPECT_EQ(made[0]->category(), "Development");
    EXPECT_EQ(made[6]->category(), "Other");

    // The next day has three categories: four cards hidden, not removed.
    set_now("2026-03-11T20:00:00Z");
    seed_day(3, "2026-03-11");
    page->refresh_data();
    EXPECT_EQ(page->category_cards(), made);
    EXPECT_EQ(visible(made), 3);
    EXPECT_EQ(made[0]->icon_renders(), 1); // same category: its icon is not drawn again

    set_now("2026-03-12T20:00:00Z");
    seed_day(7, "2026-03-12");
    page->refresh_data();
    EXPECT_EQ(page->category_cards(), made);
    EXPECT_EQ(visible(made), 7);
    // The count stays at 1 even for the four cards that were hidden in between, because each comes
    // back with the category it had before. Drawing the icons again on each refresh would raise it
    // to 3 for the first ones.
    for (CategoryCard* card : made) {
        EXPECT_EQ(card->icon_renders(), 1) << card->category().toStdString();
    }
}

TEST_F(InsightsPageTest, SevenCategoriesWrapAtTheMinimumWindowSize) {
    const char* apps[] = {"code", "firefox", "slack", "spotify", "org.gnome.Settings", "org.gnome.Calculator", "gimp"};
    for (int i = 0; i < 7; ++i) {
        const std::string hour = std::to_string(10 + i);
        seed().closed(apps[i], "", "2026-03-10T" + hour + ":00:00Z", "2026-03-10T" + hour + ":30:00Z");
    }
    auto page = make_insights_page();
    // The sidebar takes its part of the window's width, so the page gets only the rest. This is
    // narrow enough that seven cards cannot stand side by side.
    page->resize(1024 - detail::Sidebar::kWidth, 680); // the page in the smallest window
    page->show();
    page->refresh_data();
    // The layout settles through posted events, so without this call the sizes read below could
    // date from before the cards were made.
    QApplication::processEvents();

    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means there is nothing to scroll sideways, so no content is wider than the
    // view.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    const QWidget* grid = page->category_grid_widget();
    const QRect room = grid->rect();
    std::set<int> rows;
    for (const CategoryCard* card : page->category_cards()) {
        SCOPED_TRACE(card->category().toStdString());
        EXPECT_EQ(card->size(), QSize(145, 96)); // the Part's size, not squeezed
        EXPECT_TRUE(room.contains(card->geometry())) << card->geometry().x() << "," << card->geometry().y();
        // The set keeps one entry for each distinct y, so its size is the number of rows the cards
        // occupy.
        rows.insert(card->geometry().y());
    }
    EXPECT_EQ(rows.size(), 2u);
    // Every card lies inside the visible width of the page.
    EXPECT_LE(grid->mapTo(page.get(), QPoint(grid->width(), 0)).x(), page->width());
}

} // namespace
} // namespace lumivane

/*
 * Checks the dashboard's cards, seven-day chart and header controls, partly through free functions
 * that return texts, colours and rectangles, partly through real widgets whose labels and style
 * sheets are read back. The widget tests follow one path: build the widget, hand it data through a
 * setter such as update_data, then read its accessors. State carries over from one call to the
 * next within a test, so the order of the updates is part of what is checked. Where a day or a
 * pause matters, the time comes from a clock the test sets, which keeps the expected texts the
 * same on each run.
 */
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "gui/elided_label.h"
#include "gui/page_fixture.h"
#include "gui/pages/dashboard_active_card.h"
#include "gui/pages/dashboard_activity_card.h"
#include "gui/pages/dashboard_dates.h"
#include "gui/pages/dashboard_header.h"
#include "gui/pages/dashboard_hero_card.h"
#include "gui/pages/dashboard_top_apps.h"
#include "gui/pages/dashboard_weekly_chart.h"
#include "gui/palette.h"

namespace lumivane::dashboard {
namespace {

namespace geo = weekly_chart_geometry;

// Starts from an empty snapshot with a good read status, so that only the applications and the
// refresh time differ between tests. The result of parse_timestamp is dereferenced directly, so
// day must be a timestamp that parses. HeroCard compares this time with its clock to choose
// between TODAY and YESTERDAY.
DashboardSnapshot snapshot_with(std::vector<AppUsageSummary> top, const char* day = "2026-03-10T12:00:00Z") {
    DashboardSnapshot s = DashboardSnapshot::empty(ReadStatus::read());
    s.top_apps = std::move(top);
    s.last_refreshed = *parse_timestamp(day);
    return s;
}

// Filled rather than left uninitialised, so the pixmap has defined content. The tests only ask
// whether a label holds a pixmap, so the colour has no meaning.
QPixmap solid_pixmap(int size) {
    QPixmap p(size, size);
    p.fill(Qt::red);
    return p;
}

// ---- Day card ------------------------------------------------------------------------

TEST(HeroCard, DayTexts) {
    // The weekday matters here. Six days back is Wednesday the 9th and still goes by its name,
    // while seven days back is again a Tuesday, the same name as today, and so gets the full date.
    const Date today(2026, 12, 15); // a Tuesday
    const struct {
        Date shown;
        const char* section;
        const char* subtitle;
    } cases[] = {
        {today, "TODAY", "Today's Screen Time"},
        {Date(2026, 12, 14), "YESTERDAY", "Yesterday's Screen Time"},
        {Date(2026, 12, 13), "SUNDAY", "Sunday's Screen Time"},
        {Date(2026, 12, 9), "WEDNESDAY", "Wednesday's Screen Time"},
        {Date(2026, 12, 8), "DECEMBER 08, 2026", "December 08, 2026's Screen Time"},
        {Date(2026, 12, 16), "DECEMBER 16, 2026", "December 16, 2026's Screen Time"}, // after today
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const HeroDayTexts texts = hero_day_texts(c.shown, today);
        EXPECT_EQ(texts.section, c.section);
        EXPECT_EQ(texts.subtitle, c.subtitle);
    }
}

// The order of the rules is what counts here: a snapshot with applications names the top one
// whatever the two totals are, and only without applications are the days compared. A yesterday of
// 0 gives no base for a percentage, so it ends in FirstDay. Equal totals count as Less with 0%.
// The snapshot may be null, which is treated like one without applications.
TEST(HeroCard, ComparisonPillCases) {
    const DashboardSnapshot with_apps = snapshot_with({{"Firefox", 3600}, {"VS Code", 60}});
    const DashboardSnapshot no_apps = snapshot_with({});
    const struct {
        std::int64_t today, yesterday;
        const DashboardSnapshot* snapshot;
        PillKind kind;
        const char* text;
    } cases[] = {
        {3600, 0, &with_apps, PillKind::TopApp, "Top app: Firefox"},
        {10, 3600, &with_apps, PillKind::TopApp, "Top app: Firefox"}, // a day with applications names the top one
        {0, 3600, &no_apps, PillKind::Less, "\u2295  100% less than yesterday"},
        {1800, 1800, &no_apps, PillKind::Less, "\u2295  0% less than yesterday"},
        {7200, 3600, nullptr, PillKind::More, "\u2295  +100% more than yesterday"},
        // Whole percent, half to even: 12.5 gives 12, 37.5 gives 38.
        {9, 8, nullptr, PillKind::More, "\u2295  +12% more than yesterday"},
        {11, 8, nullptr, PillKind::More, "\u2295  +38% more than yesterday"},
        {5, 8, nullptr, PillKind::Less, "\u2295  38% less than yesterday"},
        {5, 0, &no_apps, PillKind::FirstDay, "First day of tracking"},
        {0, 0, nullptr, PillKind::FirstDay, "First day of tracking"},
    };
    for (const auto& c : cases) {
        // Two cases share the text "Top app: Firefox" and two share "First day of tracking", so
        // for these the trace names the expected text but not the single case.
        SCOPED_TRACE(c.text);
        const ComparisonPill pill = comparison_pill(c.today, c.yesterday, c.snapshot);
        EXPECT_EQ(pill.kind, c.kind);
        EXPECT_EQ(pill.text, QString::fromUtf8(c.text));
    }
}

TEST(HeroCard, ShowsTheDayAndStylesThePill) {
    // The clock stands at 10 March, so a snapshot refreshed on 9 March is shown as yesterday and
    // one refreshed on 10 March as today. Before the first update the card already reads "0m" and
    // its pill is empty.
    HeroCard card(test::fixed_clock("2026-03-10T12:00:00Z"));
    EXPECT_EQ(card.time_label()->text(), "0m");
    EXPECT_TRUE(card.comparison_label()->full_text().isEmpty());
    EXPECT_EQ(card.comparison_label()->textFormat(), Qt::PlainText);

    const DashboardSnapshot yesterday = snapshot_with({}, "2026-03-09T12:00:00Z");
    // 0 seconds against 3600, with no applications, is a drop of 100%, hence the Less pill in
    // green. The padding differs between the comparison pill and the top application pill below,
    // so the style has to change along with the kind.
    card.update_data(0, 3600, &yesterday);
    EXPECT_EQ(card.section_label()->text(), "YESTERDAY");
    EXPECT_EQ(card.pill_kind(), PillKind::Less);
    EXPECT_TRUE(card.comparison_label()->styleSheet().contains(QLatin1String(palette::GREEN)));
    EXPECT_TRUE(card.comparison_label()->styleSheet().contains("padding: 4px 10px"));

    // The application's name contains markup on purpose. The label's PlainText format, checked
    // above, is what keeps the tags visible as characters instead of turning the name bold.
    const DashboardSnapshot today = snapshot_with({{"<b>Firefox</b>", 5400}});
    card.update_data(5400, 0, &today);
    EXPECT_EQ(card.time_label()->text(), "1h 30m");
    EXPECT_EQ(card.section_label()->text(), "TODAY");
    EXPECT_EQ(card.comparison_label()->full_text(), "Top app: <b>Firefox</b>"); // shown as it is
    EXPECT_TRUE(card.comparison_label()->styleSheet().contains("padding: 6px 12px"));

    card.update_data(60, 0, nullptr); // no snapshot: today
    EXPECT_EQ(card.section_label()->text(), "TODAY");
    EXPECT_EQ(card.comparison_label()->full_text(), "First day of tracking");
    // Both sides are odd to pin the rounding: half of 191 is 95.5 and the expected centre is at
    // 95, a whole pixel. At this width the centre lies 90 px from the right edge.
    EXPECT_EQ(hero_emblem_centre(QSize(501, 191)), QPointF(411, 95));
}

// ---- Live card -----------------------------------------------------------------------

class ActiveCardTest : public ::testing::Test, public test::PageFixture {
protected:
    // Reads m_now at the moment of the call, so a status made after set_now carries the new time.
    // The default of 65 seconds gives "1m 05s", which shows that the seconds are padded to two
    // digits.
    ActiveAppStatus app(const char* name, std::int64_t elapsed = 65) {
        return ActiveAppStatus{name, "title", m_now, elapsed};
    }
    // The fixture is a base class and is therefore constructed before this member, so the settings
    // and the icon lookup exist when the card is built from them.
    ActiveCard card{*m_settings, icons()};
};

TEST_F(ActiveCardTest, BadgeByCategory) {
    const struct {
        const char* category;
        const char* text;
        const char* color;
    } cases[] = {
        {"Browsers", "\U0001F310 BROWSERS", palette::GREEN},
        {"Development", "</> DEVELOPMENT", palette::ACCENT},
        {"Music", "\U0001F3B5 MUSIC", "#a855f7"},
        {"Communication", "\U0001F4AC COMMUNICATION", "#ec4899"},
        {"System", "\u2699\uFE0F SYSTEM", palette::TEXT_SECONDARY},
        {"Utilities", "\U0001F527 UTILITIES", "#eab308"},
        {"Other", "OTHER", palette::TEXT_MUTED},
        {"Something else", "OTHER", palette::TEXT_MUTED},
    };
    // The compared prefix includes the semicolon after the colour, so a longer value that merely
    // begins with the same characters would not match. A category outside the known names gets the
    // look of "Other".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        const BadgeLook look = category_badge(c.category);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text));
        EXPECT_TRUE(look.style.startsWith(QStringLiteral("color: ") + QLatin1String(c.color) + ";"));
    }
}

// One card goes through its states in sequence: initial, active, paused, active again, idle,
// active. Each step checks that what the former state left behind, such as the orange style, the
// icon or the hidden badge, has been replaced.
TEST_F(ActiveCardTest, StatesAndIcons) {
    EXPECT_EQ(card.app_label()->full_text(), "No active session");
    EXPECT_EQ(card.state(), ActiveCard::State::Initial);

    // An application without an icon: the dot.
    card.update_data(app("Firefox"));
    EXPECT_EQ(card.app_label()->full_text(), "Firefox");
    EXPECT_EQ(card.elapsed_label()->text(), "1m 05s");
    EXPECT_EQ(card.icon_label()->text(), QString::fromUtf8("\u25CF"));
    // isHidden reports whether the label itself was hidden. The card is not shown in this test, so
    // isVisible would be false for each of its children and could not tell the two cases apart.
    EXPECT_FALSE(card.category_badge_label()->isHidden());

    // Paused wins over the application given; the pause clears the elapsed time.
    m_settings->pause_tracking(30.0);
    card.update_data(app("Firefox"));
    EXPECT_EQ(card.state(), ActiveCard::State::Paused);
    EXPECT_TRUE(card.elapsed_label()->text().isEmpty());
    EXPECT_TRUE(card.app_label()->styleSheet().contains(QLatin1String(palette::ORANGE)));
    EXPECT_TRUE(card.icon_label()->styleSheet().contains(QLatin1String(palette::ORANGE)));

    // The pause runs out; the application with an icon shows it on the default holder.
    m_icons[QStringLiteral("Firefox")] = solid_pixmap(38);
    // The clock moves before the update because the card learns of the pause's end when
    // update_data runs. The icon was added to m_icons after the card was built, so the lookup has
    // to consult the map at the time of use and not a copy from construction.
    set_now("2026-03-10T12:31:00Z");
    card.update_data(app("Firefox"));
    EXPECT_EQ(card.state(), ActiveCard::State::Active);
    EXPECT_FALSE(card.icon_label()->pixmap().isNull());
    EXPECT_FALSE(card.icon_label()->styleSheet().contains(QLatin1String(palette::ORANGE)));
    EXPECT_TRUE(card.icon_label()->styleSheet().contains(QLatin1String(palette::CARD_LIGHTER)));
    EXPECT_TRUE(card.app_label()->styleSheet().contains(QLatin1String(palette::TEXT_PRIMARY)));
    EXPECT_EQ(card.category_badge_label()->text(), QString::fromUtf8("\U0001F310 BROWSERS"));

    // The badge follows from the application's name: Firefox led to BROWSERS above, and a name
    // without a known category falls back to OTHER.
    card.update_data(app("Unheard Of"));
    EXPECT_EQ(card.category_badge_label()->text(), "OTHER");

    // Idle, then the same category again: the badge comes back.
    card.update_data(std::nullopt);
    EXPECT_TRUE(card.category_badge_label()->isHidden());
    EXPECT_TRUE(card.icon_label()->text().isEmpty());
    card.update_data(app("Unheard Of", 3700));
    EXPECT_FALSE(card.category_badge_label()->isHidden());
    // 3700 seconds are 1 hour, 1 minute and 40 seconds. From an hour on the seconds are dropped
    // and the minutes are padded to two digits.
    EXPECT_EQ(card.elapsed_label()->text(), "1h 01m");
}

// ---- Top applications ------------------------------------------------------------------

TEST(TopAppsCard, RowsSummaryAndShowMore) {
    // The braces matter: with parentheses around IconLookup() the line would declare a function
    // instead of a card. The lookup is default-constructed, so the rows must cope without any
    // icons.
    TopAppsCard card{IconLookup()};
    EXPECT_FALSE(card.more_container()->isHidden()); // until the first update
    for (AppRow* row : card.rows()) {
        EXPECT_TRUE(row->isHidden());
    }
    // Sorted from longest to shortest, as the card takes them. All six add up to 5580 seconds, the
    // 1h 33m of the first case, and without Spotify's minute it is 1h 32m.
    std::vector<AppUsageSummary> apps = {{"Firefox", 3600}, {"VS Code", 900}, {"Slack", 600},
                                         {"Files", 300},    {"Kitty", 120},   {"Spotify", 60}};
    const struct {
        std::size_t count;
        const char* summary;
        bool more;
    } cases[] = {
        {6, "6 apps tracked today \u00B7 1h 33m total", true},
        {5, "5 apps tracked today \u00B7 1h 32m total", false},
        {1, "1 apps tracked today \u00B7 1h total", false},
        {0, "0 apps tracked today \u00B7 0m total", false},
    };
    // The same card shrinks from six applications to none, so rows filled by an earlier case must
    // be hidden again. The summary counts the whole list, including the sixth application that
    // brings up the "more" container, and "apps" stays plural even for one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        card.update_data(std::vector<AppUsageSummary>(apps.begin(), apps.begin() + static_cast<long>(c.count)));
        EXPECT_EQ(card.summary_label()->text(), QString::fromUtf8(c.summary));
        EXPECT_EQ(!card.more_container()->isHidden(), c.more);
        for (std::size_t i = 0; i < card.rows().size(); ++i) {
            EXPECT_EQ(card.rows()[i]->isHidden(), i >= c.count);
        }
    }
    card.update_data(apps);
    EXPECT_EQ(card.rows()[0]->name_label()->full_text(), "Firefox");
    EXPECT_EQ(card.rows()[1]->duration_label()->text(), "15m");
    EXPECT_DOUBLE_EQ(card.rows()[0]->bar()->ratio(), 1.0);
    // The bars are relative to the longest application, not to the total: 900 / 3600 is 0.25,
    // whereas a share of the total of 5580 would be about 0.16.
    EXPECT_DOUBLE_EQ(card.rows()[1]->bar()->ratio(), 0.25);

    // The spy has to be connected before the click, since it records only signals emitted after it
    // was created.
    QSignalSpy view_all(&card, &TopAppsCard::view_all_requested);
    card.more_button()->click();
    EXPECT_EQ(view_all.count(), 1);
}

TEST(AppRow, LateIconOnlyForTheApplicationStillShown) {
    // Declared before the row, so the map is destroyed after it and the lookup's reference to it
    // stays valid for the row's whole life.
    std::map<QString, IconCallback> waiting;
    // Stands in for a lookup that answers later: it returns a null pixmap at once and keeps the
    // callback under the application's name, where the test can call it whenever it likes. A
    // further request for the same name replaces the stored callback.
    AppRow row([&](const QString& name, int size, IconCallback done) {
        EXPECT_EQ(size, 28);
        waiting[name] = std::move(done);
        return QPixmap();
    });
    row.set_data("Firefox", 60, 1.0);
    EXPECT_EQ(row.icon_label()->text(), QString::fromUtf8("\u25CF"));
    // The row is reused for Slack while Firefox's answer is still outstanding. Without a check of
    // the name the late answer would put Firefox's icon beside Slack.
    row.set_data("Slack", 60, 1.0);
    waiting.at("Firefox")(solid_pixmap(28)); // late, for the row's former application
    EXPECT_TRUE(row.icon_label()->pixmap().isNull());
    EXPECT_EQ(row.icon_label()->text(), QString::fromUtf8("\u25CF"));
    waiting.at("Slack")(QPixmap()); // none found: the dot stays
    EXPECT_EQ(row.icon_label()->text(), QString::fromUtf8("\u25CF"));
    row.set_data("Firefox", 60, 1.0);
    waiting.at("Firefox")(solid_pixmap(28));
    EXPECT_FALSE(row.icon_label()->pixmap().isNull());
}

// The fill is optional, and an empty result means nothing is drawn. At 100 px, 0.0005 is 0.05 px
// and gives no fill, while 0.002 is 0.2 px and is widened to the bar's height of 5. At a width of
// 3, half would be 1.5 px, which is raised to 5 and then limited to 3.
TEST(ProgressBar, FillGeometry) {
    EXPECT_FALSE(progress_fill_rect(100, 5, 0.0005));
    EXPECT_FALSE(progress_fill_rect(1, 5, 1.0));
    EXPECT_EQ(progress_fill_rect(100, 5, 0.002), QRectF(0, 0, 5, 5)); // a dot as wide as the bar is high
    EXPECT_EQ(progress_fill_rect(100, 5, 0.25), QRectF(0, 0, 25, 5));
    EXPECT_EQ(progress_fill_rect(3, 5, 0.5), QRectF(0, 0, 3, 5)); // never wider than the bar
    ProgressBar bar;
    // set_ratio clamps to the range from 0 to 1, so painting can rely on the stored ratio whatever
    // the caller passes.
    bar.set_ratio(7);
    EXPECT_EQ(bar.ratio(), 1.0);
    bar.set_ratio(-1);
    EXPECT_EQ(bar.ratio(), 0.0);
}

// ---- Activity card and seven-day chart -------------------------------------------------

TEST(TimelineCard, MetricsTexts) {
    TimelineCard card(new QWidget());
    EXPECT_EQ(card.screen_caption()->text(), "Total Screen Time");
    // The capitals come from the font alone, so text() still returns the caption in mixed case.
    // Comparing it with an upper-case string would fail.
    EXPECT_EQ(card.screen_caption()->font().capitalization(), QFont::AllUppercase);
    card.update_metrics(36000, 24, 25200);
    EXPECT_EQ(card.screen_value()->text(), "10h");
    EXPECT_EQ(card.sessions_value()->text(), "24");
    EXPECT_EQ(card.focused_value()->text(), "7h");
}

// Under a minute there is no label, and under an hour whole minutes are rounded down, so 3599
// gives "59m". Exact hours have no decimal, all other values have one: 3601 / 3600 is just over 1
// and becomes "1.0h", not "1h".
TEST(WeeklyChart, BarLabels) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, ""},      {59, ""},     {60, "1m"},     {2520, "42m"}, {3599, "59m"},
                 {3600, "1h"}, {7200, "2h"}, {5400, "1.5h"}, {3601, "1.0h"}};
    for (const auto& c : cases) {
        EXPECT_EQ(geo::format_bar_label(c.seconds), c.text) << c.seconds;
    }
}

TEST(WeeklyChart, BarGeometry) {
    // 32 + 7 × 40 wide, 28 + 100 + 24 high: slots of 40, gaps of 14, bars 26 wide.
    const auto bars = geo::bar_rects({0, 1800, 3600, 0, 0, 0, 900}, 312, 152);
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_EQ(bars[0], QRectF(23, 125, 26, 3)); // an empty day still has a 3 px bar
    EXPECT_EQ(bars[1], QRectF(63, 78, 26, 50));
    EXPECT_EQ(bars[2], QRectF(103, 28, 26, 100)); // the largest fills the usable height
    EXPECT_EQ(bars[6].height(), 25);

    for (const QRectF& bar : geo::bar_rects(std::vector<double>(7, 0.0), 312, 152)) {
        EXPECT_EQ(bar.height(), 3); // all zero: scale 1, every bar 3 px
    }
    for (const QRectF& bar : geo::bar_rects({5, 10}, 10, 10)) {
        EXPECT_GE(bar.height(), 3); // too small for the paddings: no failure
    }
    EXPECT_TRUE(geo::bar_rects({}, 312, 152).empty());
}

TEST(WeeklyChart, HoverZones) {
    const auto bars = geo::bar_rects({0, 1800, 3600, 0, 0, 0, 900}, 312, 152);
    // Bar 1 spans x from 63 to 89. Its zone reaches 4 px further on both sides, from 59 to 93, and
    // extends above and below the bar, so that short bars can be hit too. Bar 2's zone begins at
    // 99, which leaves x = 96 between the two and gives -1.
    EXPECT_EQ(geo::hovered_index(bars, QPointF(70, 58)), 1);  // 20 px above the bar's top
    EXPECT_EQ(geo::hovered_index(bars, QPointF(59, 100)), 1); // 4 px left of its edge
    EXPECT_EQ(geo::hovered_index(bars, QPointF(93, 100)), 1); // 4 px right of its edge
    EXPECT_EQ(geo::hovered_index(bars, QPointF(96, 100)), -1);
    EXPECT_EQ(geo::hovered_index(bars, QPointF(110, 151)), 2); // down in the day labels
}

TEST(WeeklyChart, FirstDataShowAtOnce) {
    WeeklyChart chart;
    chart.resize(312, 190);
    std::vector<DailyUsageSummary> days;
    for (int i = 0; i < 7; ++i) {
        // Seven days from 4 to 10 March, so the last entry is the day passed to set_data as today
        // and the only one with any usage.
        days.push_back({Date(2026, 3, 4 + i), "", i == 6 ? 7200 : 0});
    }
    chart.set_data(days, Date(2026, 3, 10));
    // Read directly after set_data with no time for an animation to advance: the first data must
    // not grow up from zero.
    EXPECT_EQ(chart.animated_values(), (std::vector<double>{0, 0, 0, 0, 0, 0, 7200}));
    EXPECT_EQ(chart.bar_rects().back().top(), 28);

    // The first paint already shows today's bar at its full height: just below the top
    // padding it is solid, where the empty days show nothing but the faint glow.
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so places the chart does not paint keep
    // the transparent fill. The alpha checks below depend on that.
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const std::vector<QRectF> bars = geo::bar_rects({0, 0, 0, 0, 0, 0, 7200}, 312, 190);
    // With a height of 190 the largest bar runs from 28 down to 166, so y = 40 lies 12 px inside
    // it. An empty day's 3 px bar begins at 163, far below the sampled point.
    const QColor today = image.pixelColor(QPointF(bars[6].center().x(), 40).toPoint());
    EXPECT_EQ(today.alpha(), 255);
    EXPECT_GT(today.blue(), today.red());
    for (int day = 0; day < 6; ++day) {
        const QColor empty = image.pixelColor(QPointF(bars[static_cast<std::size_t>(day)].center().x(), 40).toPoint());
        EXPECT_LT(empty.alpha(), 60) << day;
    }
}

// ---- Header controls ------------------------------------------------------------------

TEST(SegmentedToggle, SwitchesOnceAndSlides) {
    SegmentedToggle toggle;
    EXPECT_EQ(toggle.size(), QSize(140, 32));
    EXPECT_EQ(toggle.currentText(), "Day");
    // The two halves share what is left inside a margin of 3: (140 - 6) / 2 = 67 wide and 32 - 6 =
    // 26 high. Week is on the left at x = 3, Day on the right at 3 + 67 = 70, and the slider
    // starts over Day.
    EXPECT_EQ(toggle.slider()->geometry(), QRect(70, 3, 67, 26));
    EXPECT_EQ(toggle.week_button()->geometry(), QRect(3, 3, 67, 26));
    EXPECT_EQ(toggle.animation(), nullptr);

    QSignalSpy changed(&toggle, &SegmentedToggle::currentTextChanged);
    // Neither the current text nor an unknown one is a switch, so there is no signal and no
    // animation is created. Otherwise listeners would reload for nothing.
    toggle.setCurrentText("Day");
    toggle.setCurrentText("Month");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(toggle.animation(), nullptr);

    toggle.week_button()->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "Week");
    ASSERT_NE(toggle.animation(), nullptr);
    // The target of the animation is checked rather than the slider's position, which still
    // depends on elapsed time here. The text colours, in contrast, change at once with the switch.
    EXPECT_EQ(toggle.animation()->endValue().toRect(), QRect(3, 3, 67, 26));
    EXPECT_EQ(toggle.animation()->duration(), 200);
    EXPECT_TRUE(toggle.week_button()->styleSheet().contains("#ffffff"));
    EXPECT_TRUE(toggle.day_button()->styleSheet().contains(QLatin1String(palette::TEXT_SECONDARY)));
}

TEST(CalendarPopup, KeepsTheStartUntilAccepted) {
    CalendarPopup popup(QDate(2026, 3, 8));
    EXPECT_EQ(popup.get_selected_date(), QDate(2026, 3, 8));
    EXPECT_EQ(popup.calendar()->selectedDate(), QDate(2026, 3, 8));
    popup.calendar()->setSelectedDate(QDate(2026, 2, 1)); // moving around does not close it
    EXPECT_EQ(popup.get_selected_date(), QDate(2026, 3, 8));
    // Emitting activated directly takes the place of the user's double click or Enter on a day.
    // This signal, unlike a mere change of selection, stores the date and closes the dialog as
    // accepted.
    emit popup.calendar()->activated(QDate(2026, 2, 1));
    EXPECT_EQ(popup.result(), QDialog::Accepted);
    EXPECT_EQ(popup.get_selected_date(), QDate(2026, 2, 1));
}

TEST(CalendarPopup, DaysOfTheMonthShareOneTextColour) {
    CalendarPopup popup(QDate(2026, 3, 10));
    popup.show();
    auto* grid = popup.calendar()->findChild<QTableView*>();
    ASSERT_NE(grid, nullptr);
    // Row 3 holds a full week of March (row 0 is the weekday header, column 0 the week number).
    const QColor weekday = grid->model()->index(3, 1).data(Qt::ForegroundRole).value<QBrush>().color();
    EXPECT_EQ(weekday, QColor(palette::TEXT_PRIMARY));
    // QCalendarWidget colours Saturday and Sunday differently by default. Comparing all seven day
    // columns covers both weekend days, whichever day the week starts with.
    for (int column = 2; column <= 7; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(grid->model()->index(3, column).data(Qt::ForegroundRole).value<QBrush>().color(), weekday);
    }
}

} // namespace
} // namespace lumivane::dashboard

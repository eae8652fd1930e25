/*
 * Checks the trend chart on two levels: the pure geometry functions against fixed numbers, then
 * the widget itself. The geometry tests follow the path data takes before painting: days are
 * grouped into bars that fit the plot, the bars get widths and positions, and labels are chosen
 * from the bar centres. The widget tests push the same kind of day list through set_data and look
 * at pixels, signals and label boxes. Nearly all input comes from days_from, so a change to its
 * label format reaches many expectations.
 */
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "gui/pages/reports_trend_chart.h"
#include "gui/pages/reports_trend_geometry.h"
#include "gui/palette.h"
#include "utils/local_time.h"

namespace lumivane {
namespace {

namespace geo = reports::trend_geometry;

// `count` days from `first`, labelled as the repository labels them, each of `seconds`.
std::vector<DailyUsageSummary> days_from(const Date& first, int count, std::int64_t seconds = 0) {
    std::vector<DailyUsageSummary> days;
    for (int i = 0; i < count; ++i) {
        const Date day = first.plus_days(i);
        // Eight bytes hold either form: a line break with two digits and the terminator takes 4,
        // "dd/mm" with its terminator takes 6.
        char label[8];
        // Up to seven days the label is two lines, weekday over day number, as in "Mon" over "02";
        // from eight days on it is "dd/mm". The grouping test relies on that line break being
        // present for a week.
        if (count <= 7) {
            std::snprintf(label, sizeof label, "\n%02d", day.day());
            days.push_back({day, std::string(weekday_short_name(day.weekday())) + label, seconds});
        } else {
            std::snprintf(label, sizeof label, "%02d/%02d", day.day(), day.month());
            days.push_back({day, label, seconds});
        }
    }
    return days;
}

std::vector<QString> labels_of(const std::vector<geo::Tick>& ticks) {
    std::vector<QString> out;
    for (const auto& t : ticks) {
        out.push_back(t.label);
    }
    return out;
}

TEST(TrendGeometry, TicksFollowTheBusiestBar) {
    using L = std::vector<QString>;
    // busiest and top are in seconds. Minutes serve up to 720 and hours from 721 on. For 370 the
    // step is 2 minutes: 6m is 360 and falls short, so the axis ends at 8m, which is 480. A value
    // on a tick may still get one more above it: 12 hours ends at 12h, but 18 hours ends at 24h
    // and 24 hours at 30h.
    const struct {
        double busiest;
        L labels;
        double top;
    } cases[] = {
        {0, {"0m", "1m"}, 60},
        {299, {"0m", "1m", "2m", "3m", "4m", "5m"}, 300},
        {370, {"0m", "2m", "4m", "6m", "8m"}, 480},
        {720, {"0m", "5m", "10m", "15m"}, 900},
        {721, {"0h", "0.5h", "1h"}, 3600},
        {3600, {"0h", "0.5h", "1h"}, 3600},
        {4800, {"0h", "0.5h", "1h", "1.5h"}, 5400},
        {5 * 3600, {"0h", "2h", "4h", "6h"}, 6 * 3600},
        {12 * 3600, {"0h", "4h", "8h", "12h"}, 12 * 3600},
        {13 * 3600, {"0h", "6h", "12h", "18h"}, 18 * 3600},
        {18 * 3600, {"0h", "6h", "12h", "18h", "24h"}, 24 * 3600},
        {24 * 3600, {"0h", "6h", "12h", "18h", "24h", "30h"}, 30 * 3600},
        // Only bars of a week or more reach beyond a day: the step doubles to keep five intervals.
        {30 * 3600, {"0h", "12h", "24h", "36h"}, 36 * 3600},
        {168 * 3600, {"0h", "48h", "96h", "144h", "192h"}, 192 * 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.busiest);
        const auto ticks = geo::axis_ticks(c.busiest);
        EXPECT_EQ(labels_of(ticks), c.labels);
        EXPECT_EQ(ticks.back().seconds, c.top);
        EXPECT_EQ(ticks.front().seconds, 0);
    }
    // 256 high: plot from y 16 to 224; a tick at a third of the top lies floor(208/3) above the bottom.
    EXPECT_EQ(geo::grid_y(0, 900, 256), 224);
    EXPECT_EQ(geo::grid_y(300, 900, 256), 224 - 69);
    EXPECT_EQ(geo::grid_y(900, 900, 256), 16);
    // The box is centred vertically on the grid line, 92 + 8 = 100, and its right edge at 46
    // leaves 8 px before the plot starts at 54.
    EXPECT_EQ(geo::tick_label_box(100), QRectF(8, 92, 38, 16));
}

TEST(TrendGeometry, BarWidthsAndLabelsByNumberOfBars) {
    // Plot 600 wide (widget 686).
    const struct {
        // Each bar sits in the middle of an equal slot, rounded down to whole pixels. Seven bars
        // have slots of 85.71: 0.85 of that is 72.86, so 72 wide, and half of the remaining 13.71
        // gives a left offset of 6. With 30 bars the labels go in steps of four, but the last bar
        // is labelled as well, so 28, only 20 px away from 29, goes without. With 60 bars 56 gives
        // way to 59 in the same manner.
        int count;
        int bar_width;
        double first_left;
        std::vector<int> labelled;
    } cases[] = {
        {1, 120, 54 + 240, {0}},   // 0.85 of 600, at most 120, centred
        {2, 120, 54 + 90, {0, 1}}, // both labelled whatever the distance
        {7, 72, 54 + 6, {0, 1, 2, 3, 4, 5, 6}},
        {30, 16, 54 + 2, {0, 4, 8, 12, 16, 20, 24, 29}},
        {60, 7, 54 + 1, {0, 7, 14, 21, 28, 35, 42, 49, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto layout = geo::bar_layout(c.count, 686);
        EXPECT_EQ(layout.bar_width, c.bar_width);
        // Must stop the test on a mismatch, since front() on an empty vector is undefined.
        ASSERT_EQ(layout.left.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(layout.left.front(), c.first_left);
        // Centres are not rounded: a bar 7 wide has its centre 3.5 px from its left edge.
        EXPECT_EQ(layout.centre.front(), c.first_left + c.bar_width / 2.0);
        EXPECT_EQ(geo::labelled_bars(layout.centre), c.labelled);
    }
    // No bars is valid input for both functions and gives empty results, not a division by zero.
    EXPECT_TRUE(geo::bar_layout(0, 686).left.empty());
    EXPECT_TRUE(geo::labelled_bars({}).empty());
}

TEST(TrendGeometry, LongRangesNeverOverlap) {
    const Date first(2025, 3, 11);
    // Widths are those of the widget, 86 px more than the plot. The grouping gets coarser as the
    // room per bar shrinks: 365 days at 1200 have 1114 / 365, about 3.05 px each, and stay days,
    // while at 686 they have 600 / 365, about 1.6 px, and become weeks. The 200 years at 386 have
    // only 1.5 px each, so even years must be merged.
    const struct {
        int days;
        double width;
        geo::Grouping grouping;
    } cases[] = {
        {30, 200, geo::Grouping::Days},       {365, 1200, geo::Grouping::Days},
        {365, 686, geo::Grouping::Weeks},     {365, 300, geo::Grouping::Weeks},
        {365, 160, geo::Grouping::Months},    {3 * 365, 400, geo::Grouping::Months},
        {3 * 365, 100, geo::Grouping::Years}, {200 * 365, 386, geo::Grouping::Years},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.days) + " days at " + std::to_string(c.width));
        const auto days = days_from(first, c.days, 60);
        // group_days takes the width of the plot, while bar_layout below takes that of the whole
        // widget. Mixing them up would group for 86 px too many or too few.
        const auto bars = geo::group_days(days, geo::plot_width(c.width));
        EXPECT_EQ(bars.grouping, c.grouping);
        // Every day in exactly one bar, in order.
        int next = 0;
        for (const auto& group : bars.groups) {
            EXPECT_EQ(group.first, next);
            next += group.count;
        }
        // The loop alone would not notice days missing after the last group; the total does.
        EXPECT_EQ(next, c.days);
        const auto layout = geo::bar_layout(static_cast<int>(bars.groups.size()), c.width);
        EXPECT_GE(layout.bar_width, geo::MIN_BAR_WIDTH);
        // Written as i + 1 < size because size() - 1 would wrap around to a huge number on an
        // empty vector.
        for (std::size_t i = 0; i + 1 < layout.left.size(); ++i) {
            ASSERT_LE(layout.left[i] + layout.bar_width + geo::MIN_BAR_GAP, layout.left[i + 1]) << i;
        }
        EXPECT_GE(layout.left.front(), geo::PAD_LEFT);
        EXPECT_LE(layout.left.back() + layout.bar_width, c.width - geo::PAD_RIGHT);
        const auto labelled = geo::labelled_bars(layout.centre);
        for (std::size_t i = 0; i + 1 < labelled.size(); ++i) {
            const double apart = layout.centre[static_cast<std::size_t>(labelled[i + 1])] -
                                 layout.centre[static_cast<std::size_t>(labelled[i])];
            // The first and the last bar are labelled even in a narrow plot, so a pair of labels
            // may be closer than the spacing; with three or more every gap must respect it.
            EXPECT_TRUE(apart >= geo::LABEL_SPACING || labelled.size() == 2) << apart;
        }
    }
}

TEST(TrendGeometry, GroupsFollowTheCalendarAndSayWhatTheyHold) {
    // 2026-01-01 is a Thursday: the first week holds four days, the next starts on Monday 5.
    auto days = days_from(Date(2026, 1, 1), 365, 0);
    // Indexes 0 and 3 are Thursday 1 and Sunday 4 January, both in the first week, and index 4 is
    // Monday 5. The sums must therefore be 100 + 50 = 150 and 7, which shows the border is neither
    // a day early nor late.
    days[0].duration_seconds = 100;
    days[3].duration_seconds = 50;
    days[4].duration_seconds = 7;
    const auto weeks = geo::group_days(days, 600);
    ASSERT_EQ(weeks.grouping, geo::Grouping::Weeks);
    // The short first week holds 4 days, 51 full weeks hold 357 and the last holds 4: 365 days in
    // 53 groups.
    ASSERT_EQ(weeks.groups.size(), 53u);
    EXPECT_EQ(weeks.groups[0].count, 4);
    EXPECT_EQ(weeks.groups[0].label, "01/01");
    EXPECT_EQ(weeks.groups[1].first, 4);
    EXPECT_EQ(weeks.groups[1].label, "05/01");
    EXPECT_EQ(weeks.groups.back().count, 4); // Monday 28 to Thursday 31 December
    // group_values takes the seconds as a separate list, indexed like the days, because each group
    // only knows its first index and its count.
    std::vector<double> seconds;
    for (const auto& d : days) {
        seconds.push_back(static_cast<double>(d.duration_seconds));
    }
    const auto values = geo::group_values(weeks, seconds);
    EXPECT_EQ(values[0], 150);
    EXPECT_EQ(values[1], 7);

    // In 100 px the 53 weeks would have less than 2 px each; twelve months have over 8.
    const auto months = geo::group_days(days, 100);
    ASSERT_EQ(months.grouping, geo::Grouping::Months);
    ASSERT_EQ(months.groups.size(), 12u);
    EXPECT_EQ(months.groups[1].first, 31);
    EXPECT_EQ(months.groups[1].label, "Feb 2026");

    // Seven short-range days keep their own labels, the line break as a space.
    const auto week = geo::group_days(days_from(Date(2026, 3, 2), 7), 600);
    EXPECT_EQ(week.grouping, geo::Grouping::Days);
    EXPECT_EQ(week.groups[0].label, "Mon 02");

    // Years two to a bar when single years do not fit 300 px either.
    const auto centuries = geo::group_days(days_from(Date(1826, 1, 1), 200 * 365 + 48), 300);
    // The range ends one day short of 200 full calendar years, as 49 of them are leap years.
    // Single years would have 300 / 200 = 1.5 px, pairs have 3, hence 100 groups and 1828 as the
    // second label.
    ASSERT_EQ(centuries.grouping, geo::Grouping::Years);
    ASSERT_EQ(centuries.groups.size(), 100u);
    EXPECT_EQ(centuries.groups[1].label, "1828");
    EXPECT_TRUE(geo::group_days({}, 600).groups.empty());
}

TEST(TrendGeometry, HeightsPeakAndLabelBoxes) {
    // 256 high: a plot of 208.
    EXPECT_EQ(geo::bar_height(0, 3600, 256), geo::EMPTY_STUB_HEIGHT);
    // In proportion, one second of an hour would be 208 / 3600, about 0.06 px, so the minimum
    // height applies.
    EXPECT_EQ(geo::bar_height(1, 3600, 256), geo::MIN_USED_HEIGHT); // one second is not nothing
    EXPECT_EQ(geo::bar_height(1800, 3600, 256), 104);
    EXPECT_EQ(geo::bar_height(3600, 3600, 256), 208);
    EXPECT_EQ(geo::peak_index({5, 9, 9, 2}), 1); // the earliest of equals
    EXPECT_EQ(geo::peak_index({}), -1);
    // A box is 50 wide, centred on the bar and 4 px below the plot. It is pushed inwards to stay 4
    // px from the widget's sides: at 10 it would start at -15 and is moved to 4, at 680 it would
    // start at 655 and is moved to 686 - 4 - 50 = 632.
    EXPECT_EQ(geo::bar_label_box(300, 686, 256), QRectF(275, 228, 50, 16));
    EXPECT_EQ(geo::bar_label_box(10, 686, 256), QRectF(4, 228, 50, 16));
    EXPECT_EQ(geo::bar_label_box(680, 686, 256), QRectF(632, 228, 50, 16));
}

// Draws the chart into an image of its current size, so resize it first. The image must be filled
// because QImage leaves its pixels uninitialised, and DrawWindowBackground is left out of the
// flags so that alpha 0 means the chart painted nothing there.
QImage render(reports::TrendChart& chart) {
    QImage image(chart.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(TrendChart, PaintsNothingWithoutDataAndTellsEmptyFromOneSecond) {
    reports::TrendChart chart;
    chart.resize(686, 256);
    const QImage blank = render(chart);
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x) {
            ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
        }
    }

    // Two days: 0 s and 1 s. The first data appear at once, without a transition.
    auto days = days_from(Date(2026, 3, 9), 2);
    days[1].duration_seconds = 1;
    chart.set_data(days);
    EXPECT_EQ(chart.animated_values(), (std::vector<double>{0, 1}));
    const QImage image = render(chart);
    const auto layout = geo::bar_layout(2, 686);
    // The plot's bottom is at y 224, where the dashed line of 0 also runs: look just above it.
    const int in_both = 222;
    const int above_stub = 221;
    // The two bars are centred at 54 + 90 + 60 = 204 and, one slot of 300 further, at 504.
    const int x0 = static_cast<int>(layout.centre[0]);
    const int x1 = static_cast<int>(layout.centre[1]);
    EXPECT_NE(image.pixel(x0, in_both), image.pixel(x1, in_both)); // another colour
    EXPECT_EQ(qAlpha(image.pixel(x0, above_stub)), 0);             // and another height
    EXPECT_GT(qAlpha(image.pixel(x1, above_stub)), 0);
}

TEST(TrendChart, AnnouncesWhenBarsStandForOtherPeriods) {
    reports::TrendChart chart;
    chart.resize(1400, 256);
    chart.show(); // a hidden widget gets its resize events only when shown
    QSignalSpy spy(&chart, &reports::TrendChart::grouping_changed);
    chart.set_data(days_from(Date(2025, 3, 11), 365, 3600));
    EXPECT_EQ(chart.grouping(), geo::Grouping::Days);
    // The chart already stood for days before it had data, so the first set_data changes no
    // grouping and must stay silent.
    EXPECT_EQ(spy.count(), 0);
    chart.resize(600, 256);
    // At 600 the plot is 514 wide, about 1.4 px a day, so the resize alone regroups the data into
    // weeks. The signal has to be there before its argument is read.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<geo::Grouping>(), geo::Grouping::Weeks);
    chart.set_data(days_from(Date(2026, 3, 4), 7, 60));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(chart.grouping(), geo::Grouping::Days);
}

TEST(TrendChart, LabelsOfWeeksMonthsAndYearsKeepTheirWholeText) {
    reports::TrendChart chart;
    chart.resize(686, 256);
    chart.show();
    const QFontMetricsF metrics(chart.font());
    const struct {
        Date first;
        int days;
        geo::Grouping grouping;
    } cases[] = {
        {Date(2026, 3, 4), 7, geo::Grouping::Days},
        {Date(2025, 12, 27), 365, geo::Grouping::Weeks},
        {Date(2018, 7, 1), 3101, geo::Grouping::Months}, // "Dec 2026" and the like
        {Date(1826, 1, 1), 200 * 365, geo::Grouping::Years},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        chart.set_data(days_from(c.first, c.days, 3600));
        ASSERT_EQ(chart.grouping(), c.grouping);
        const auto labels = chart.bar_labels();
        // With fewer than two labels the overlap loop below would check nothing.
        ASSERT_GE(labels.size(), 2u);
        for (const auto& label : labels) {
            SCOPED_TRACE(label.text.toStdString());
            EXPECT_GE(label.box.width(), metrics.horizontalAdvance(label.text));
            EXPECT_GE(label.box.left(), 4);
            EXPECT_LE(label.box.right(), chart.width() - 4);
        }
        for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
            EXPECT_LE(labels[i].box.right(), labels[i + 1].box.left()); // never over each other
        }
    }
}

} // namespace
} // namespace lumivane

/*
 * Turns days and a widget size into bars, axis ticks and rectangles, keeping no state between
 * calls. group_days picks the calendar unit and cuts the days into groups, group_values sums
 * per-day numbers into those groups, and bar_layout places that many bars across the plot.
 * axis_ticks makes the scale, and its last tick is the top that grid_y and bar_height divide by.
 * Both need the same top, or the bars no longer agree with the grid lines.
 */
#include "gui/pages/reports_trend_geometry.h"

#include <algorithm>
#include <cmath>

#include "utils/local_time.h"

namespace lumivane::reports::trend_geometry {
namespace {

constexpr double kMinuteScaleLimit = 720; // 0.2 hours
constexpr int kMaxHourIntervals = 5;      // above a day's 24 hours only grouped bars reach
// 3 px, the smallest slot group_days accepts for a grouping; with it bar_layout can still subtract
// the gap and keep MIN_BAR_WIDTH.
constexpr double kMinSlot = MIN_BAR_WIDTH + MIN_BAR_GAP;

QString hour_label(double hours) {
    if (hours == std::floor(hours)) {
        return QString::number(static_cast<long long>(hours)) + QLatin1Char('h');
    }
    return QString::number(hours, 'f', 1) + QLatin1Char('h');
}

// The bar takes factor times its slot, held between narrowest and widest in pixels, before
// bar_layout cuts it to the slot.
struct WidthRule {
    double factor;
    int narrowest;
    int widest;
};

WidthRule width_rule(int count) {
    if (count <= 7) {
        return {0.85, 32, 120};
    }
    if (count <= 30) {
        return {0.8, 12, 50};
    }
    return {0.75, 4, 20};
}

// Looks at the calendar date alone. A range that begins in mid-week or mid-month gets its first
// group from the i == 0 test of the callers.
bool starts_group(Grouping grouping, const Date& day) {
    switch (grouping) {
    case Grouping::Days:
        return true;
    case Grouping::Weeks:
        return day.weekday() == 0;
    case Grouping::Months:
        return day.day() == 1;
    case Grouping::Years:
        return day.day() == 1 && day.month() == 1;
    }
    return true;
}

QString group_label(Grouping grouping, const DailyUsageSummary& first) {
    switch (grouping) {
    case Grouping::Days:
    case Grouping::Weeks:
        return QString::fromStdString(first.label).replace(QLatin1Char('\n'), QLatin1Char(' '));
    case Grouping::Months:
        return QString::fromLatin1(month_short_name(first.day.month())) + QLatin1Char(' ') +
               QString::number(first.day.year());
    case Grouping::Years:
        return QString::number(first.day.year());
    }
    return {};
}

// Ten days from a Wednesday make two week groups: Wednesday to Sunday, then Monday to Friday. This
// must cut as group_days does, or the fit test there would measure another number of bars.
int count_groups(Grouping grouping, const std::vector<DailyUsageSummary>& days) {
    int count = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (i == 0 || starts_group(grouping, days[i].day)) {
            ++count;
        }
    }
    return count;
}

} // namespace

double plot_width(double width) {
    return width - PAD_LEFT - PAD_RIGHT;
}

double plot_height(double height) {
    return height - PAD_TOP - PAD_BOTTOM;
}

std::vector<Tick> axis_ticks(double max_seconds) {
    // Keeps the top of the axis above zero for the later divisions; no usage at all gives the
    // ticks 0m and 1m.
    const double mx = max_seconds > 0 ? max_seconds : 1;
    std::vector<Tick> ticks;
    if (mx <= kMinuteScaleLimit) {
        // One minute more than the whole minutes, so the top lies above the busiest bar: 300 s
        // gives m = 6, step 2 and ticks 0, 2, 4, 6; 720 s gives m = 13, step 5 and a top of 15.
        const int m = static_cast<int>(mx / 60) + 1;
        const int step = m <= 5 ? 1 : (m <= 10 ? 2 : 5);
        const int last = (m + step - 1) / step * step;
        for (int t = 0; t <= last; t += step) {
            ticks.push_back({t * 60.0, QString::number(t) + QLatin1Char('m')});
        }
        return ticks;
    }
    const double h = mx / 3600;
    std::vector<double> hours;
    if (h <= 1) {
        hours = {0, 0.5, 1};
    } else if (h <= 1.5) {
        hours = {0, 0.5, 1, 1.5};
    } else if (h <= 3) {
        hours = {0, 1, 2, 3};
    } else if (h <= 6) {
        hours = {0, 2, 4, 6};
    } else if (h <= 12) {
        hours = {0, 4, 8, 12};
    } else {
        // The next multiple of the step above the whole hours; a day (at most 24 h) always
        // takes steps of 6, a week or month of bars doubles the step until the axis has at
        // most five intervals.
        const long long k = static_cast<long long>(h);
        long long step = 6;
        while (k / step + 1 > kMaxHourIntervals) {
            step *= 2;
        }
        // Lies above k even when k is a multiple of the step: 24 h gives 24 + 6 = 30. For 50 h the
        // step doubles once to 12, and the top is 50 + (12 - 2) = 60, five intervals.
        const long long top = k + (step - k % step);
        for (long long t = 0; t <= top; t += step) {
            hours.push_back(static_cast<double>(t));
        }
    }
    for (const double value : hours) {
        ticks.push_back({value * 3600, hour_label(value)});
    }
    return ticks;
}

double grid_y(double tick_seconds, double top_seconds, double height) {
    const double ch = plot_height(height);
    // Rounded down like the heights in bar_height, so a bar whose value equals a tick ends on that
    // tick's line.
    return PAD_TOP + ch - std::floor(tick_seconds / top_seconds * ch);
}

QRectF tick_label_box(double y) {
    return {8, y - 8, 38, 16};
}

Bars group_days(const std::vector<DailyUsageSummary>& days, double plot_width) {
    Bars bars;
    if (days.empty()) {
        return bars;
    }
    const double room = std::max(plot_width, 0.0);
    int years_per_bar = 1;
    // Stays in force when none of the three finer groupings fits.
    bars.grouping = Grouping::Years;
    for (const Grouping grouping : {Grouping::Days, Grouping::Weeks, Grouping::Months}) {
        // 90 days need 270 px. In a plot of 250 px they become weeks, at most 14 bars and 42 px.
        if (count_groups(grouping, days) * kMinSlot <= room) {
            bars.grouping = grouping;
            break;
        }
    }
    if (bars.grouping == Grouping::Years) {
        const int years = count_groups(Grouping::Years, days);
        // Ten years need 30 px; with 20 px of room that makes ceil(1.5) = 2 years to a bar. The
        // floor of 1 px avoids a division by zero in a plot without width.
        years_per_bar = std::max(1, static_cast<int>(std::ceil(years * kMinSlot / std::max(room, 1.0))));
    }
    int years_in_bar = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        bool starts = i == 0 || starts_group(bars.grouping, days[i].day);
        if (starts && i != 0 && bars.grouping == Grouping::Years) {
            // Counts the year starts after the first day and keeps every years_per_bar-th: at 2, a
            // range from 2020 starts new bars in 2022 and 2024.
            starts = ++years_in_bar % years_per_bar == 0;
        }
        if (starts) {
            // The count starts at 0 because the line below adds this same day. Day 0 starts a
            // group in any grouping, so back() has an element.
            bars.groups.push_back({static_cast<int>(i), 0, group_label(bars.grouping, days[i])});
        }
        ++bars.groups.back().count;
    }
    return bars;
}

std::vector<double> group_values(const Bars& bars, const std::vector<double>& day_values) {
    std::vector<double> values;
    values.reserve(bars.groups.size());
    for (const BarGroup& group : bars.groups) {
        double sum = 0;
        // day_values must be in the order of the days given to group_days, since a group holds
        // indexes and no dates.
        for (int i = group.first; i < group.first + group.count; ++i) {
            if (static_cast<std::size_t>(i) < day_values.size()) {
                sum += day_values[static_cast<std::size_t>(i)];
            }
        }
        values.push_back(sum);
    }
    return values;
}

int peak_index(const std::vector<double>& values) {
    if (values.empty()) {
        return -1;
    }
    // Values that are all zero give 0, not -1.
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

BarLayout bar_layout(int count, double width) {
    BarLayout layout;
    if (count <= 0) {
        return layout;
    }
    const double slot = plot_width(width) / count;
    const WidthRule rule = width_rule(count);
    // The minimum may exceed the slot: 30 bars in a 300 px plot have slots of 10 px, 0.8 of that
    // is 8, raised to 12 here and cut to 9 below.
    int bw = std::max(std::min(static_cast<int>(std::floor(slot * rule.factor)), rule.widest), rule.narrowest);
    // Never wider than the slot allows with a gap to the next bar: floor(slot) separates the
    // left edges of neighbours at least, so the bars stay apart.
    bw = std::max(std::min(bw, static_cast<int>(std::floor(slot)) - MIN_BAR_GAP), MIN_BAR_WIDTH);
    layout.bar_width = bw;
    const double gap = slot - bw;
    layout.left.reserve(static_cast<std::size_t>(count));
    layout.centre.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Computed from i each time, so rounding to whole pixels does not add up. Seven bars in a
        // 700 px plot are 85 wide with a gap of 15, and start at 54 + 7 = 61, then 161.
        const double x = PAD_LEFT + std::floor(i * slot + gap / 2);
        layout.left.push_back(x);
        layout.centre.push_back(x + bw / 2.0);
    }
    return layout;
}

std::vector<int> labelled_bars(const std::vector<double>& centres) {
    std::vector<int> out;
    const int n = static_cast<int>(centres.size());
    if (n == 0) {
        return out;
    }
    out.push_back(0);
    double last = centres.front();
    for (int i = 1; i < n - 1; ++i) {
        const double c = centres[static_cast<std::size_t>(i)];
        // The second test keeps room for the last bar's label, which is added after the loop. Ten
        // centres 30 px apart give labels on bars 0, 3, 6 and 9.
        if (c - last >= LABEL_SPACING && centres.back() - c >= LABEL_SPACING) {
            out.push_back(i);
            last = c;
        }
    }
    if (n > 1) {
        out.push_back(n - 1);
    }
    return out;
}

int bar_height(double value, double top_seconds, double height) {
    // Written as a negation so that NaN also ends here.
    if (!(value > 0)) {
        return EMPTY_STUB_HEIGHT;
    }
    const double scaled = std::floor(value / top_seconds * plot_height(height));
    // Capped before the cast, because converting a double beyond the range of int is undefined.
    return std::max(static_cast<int>(std::min(scaled, 1e6)), MIN_USED_HEIGHT);
}

QRectF bar_rect(const BarLayout& layout, int index, int bar_height, double height) {
    const double bottom = PAD_TOP + plot_height(height);
    return {layout.left[static_cast<std::size_t>(index)], bottom - bar_height, static_cast<double>(layout.bar_width),
            static_cast<double>(bar_height)};
}

QRectF bar_label_box(double centre, double width, double height, double text_width) {
    const double box = std::max(50.0, std::ceil(text_width));
    // The right margin is applied last, so it wins over the left one when the widget is narrower
    // than the box and both margins.
    const double left = std::min(std::max(std::floor(centre - box / 2), 4.0), width - 4 - box);
    // The plot ends at height - 32, so the box begins 4 px below it.
    return {left, height - 28, box, 16};
}

} // namespace lumivane::reports::trend_geometry

#pragma once

// Where the Reports page's usage trend chart puts things, as plain functions of the widget
// size and the days, so they can be checked without painting.
//
// One bar stands for one day while the days fit the plot with a gap between bars; longer
// ranges show one bar per calendar week, month or year instead (the first that fits), so
// bars never overlap. A bar's value is the sum of its days' seconds.

#include <QRectF>
#include <QString>

#include <vector>

#include "models/dashboard.h"

namespace lumivane::reports::trend_geometry {

inline constexpr double PAD_LEFT = 54;
inline constexpr double PAD_RIGHT = 32;
inline constexpr double PAD_TOP = 16;
inline constexpr double PAD_BOTTOM = 32;
// Centres of labelled bars lie at least this far apart.
inline constexpr double LABEL_SPACING = 68;
// Every bar keeps at least this width and this gap to the next one.
inline constexpr int MIN_BAR_WIDTH = 2;
inline constexpr int MIN_BAR_GAP = 1;
// A bar without usage is a stub of this height; one with usage is at least MIN_USED_HEIGHT,
// so a day of one second never looks like a day of none.
inline constexpr int EMPTY_STUB_HEIGHT = 2;
inline constexpr int MIN_USED_HEIGHT = 3;

double plot_width(double width);
double plot_height(double height);

struct Tick {
    double seconds;
    QString label; // "0m", "5m", "0.5h", "6h"
};

// The ticks for a busiest bar of `max_seconds` (0 or less counts as 1 s), from 0 up to the
// top of the axis, which carries the last tick: a minute scale up to 12 minutes, hours above.
std::vector<Tick> axis_ticks(double max_seconds);

// y of a tick's grid line.
double grid_y(double tick_seconds, double top_seconds, double height);
QRectF tick_label_box(double y);

enum class Grouping { Days, Weeks, Months, Years };

// One bar: `count` consecutive days from index `first` of the days given.
struct BarGroup {
    int first = 0;
    int count = 1;
    QString label;
};

struct Bars {
    Grouping grouping = Grouping::Days;
    std::vector<BarGroup> groups;
};

// The bars for the days at a plot width: one per day when they fit (the day's own label,
// line breaks as spaces), else one per calendar week (Monday to Sunday, labelled by its
// first day in the range), month ("Jan 2026") or year ("2026"); years are taken several to
// a bar when even they do not fit.
Bars group_days(const std::vector<DailyUsageSummary>& days, double plot_width);

// Per bar, the sum of the values of its days (missing values count as 0).
std::vector<double> group_values(const Bars& bars, const std::vector<double>& day_values);

// The first bar with the largest value; -1 for none.
int peak_index(const std::vector<double>& values);

struct BarLayout {
    int bar_width = 0;
    std::vector<double> left;   // left edge of each bar
    std::vector<double> centre; // left + bar_width / 2
};

// Bars centred in equal slots of the plot; the width factor and limits follow the number
// of bars, and a bar is never wider than its slot less the minimum gap.
BarLayout bar_layout(int count, double width);

// Which bars carry a label: the first, inner bars at least LABEL_SPACING right of the last
// labelled one and left of the last bar, and the last one.
std::vector<int> labelled_bars(const std::vector<double>& centres);

// Height of a bar of `value` seconds: an empty stub for 0 or less, else the scaled height
// but at least MIN_USED_HEIGHT.
int bar_height(double value, double top_seconds, double height);
QRectF bar_rect(const BarLayout& layout, int index, int bar_height, double height);

// The box of a bar's label below the plot, kept 4 px inside the widget: 50 px wide, or as
// wide as a longer text (a month's "Dec 2026") so that it is not cut off.
QRectF bar_label_box(double centre, double width, double height, double text_width = 0);

} // namespace lumivane::reports::trend_geometry

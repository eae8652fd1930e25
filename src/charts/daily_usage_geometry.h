#pragma once

// Where the hourly usage chart puts things, as plain functions of the widget size and the
// values, so they can be checked without painting.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

namespace lumivane::daily_usage_geometry {

inline constexpr double PAD_LEFT = 35;
inline constexpr double PAD_RIGHT = 15;
inline constexpr double PAD_TOP = 28;    // room for tooltips
inline constexpr double PAD_BOTTOM = 22; // room for the hour labels
inline constexpr double BAR_GAP_RATIO = 0.25;
inline constexpr int HOURS = 24;
// A value at or below this is drawn as an empty hour.
inline constexpr double EMPTY_VALUE = 0.001;

// Grid values (hours of use, 1.0 = 60 minutes) and their labels.
struct GridLine {
    double value;
    const char* label;
};
inline constexpr GridLine GRID_LINES[] = {{0.0, "0m"}, {0.25, "15m"}, {0.5, "30m"}, {0.75, "45m"}, {1.0, "60m"}};

// Negative values become 0; the list is completed with zeros to 24 values and cut at 24.
std::vector<double> chart_values(const std::vector<double>& hour_values);

// One rectangle per value; a value above 1.0 is drawn at full height.
std::vector<QRectF> bar_rects(const std::vector<double>& values, double width, double height);
double slot_width(int count, double width);

// The bar whose hover column (the bar 1 wider on each side, over the whole plot height)
// contains the point, edges included; -1 for none.
int hovered_index(const std::vector<QRectF>& bars, double height, QPointF point);

// The 2-high strip drawn on the baseline for an empty hour.
QRectF empty_strip(const QRectF& bar, double height);

double grid_y(double value, double height);
QRectF grid_label_box(double y);

// "12 AM", "3 AM", ... every three hours; empty for the other indexes.
QString hour_label(int index);
QRectF hour_label_box(int index, int count, double width, double height);

// The seconds behind each hour, for the tooltip: `hour_seconds` as given (negative ones as 0,
// completed with zeros to 24) when it is not empty; otherwise each value's hours in seconds.
std::vector<std::int64_t> chart_seconds(const std::vector<double>& hour_values,
                                        const std::vector<std::int64_t>& hour_seconds);

// "{minutes}m" with the whole minutes of the seconds, cut like the page's other durations
// (30 min 58 s gives 30m).
QString tooltip_text(std::int64_t seconds);
// The tooltip box above a bar, kept inside the plot's width and below y = 4.
QRectF tooltip_rect(const QRectF& bar, double width, double text_advance, double font_height);

} // namespace lumivane::daily_usage_geometry

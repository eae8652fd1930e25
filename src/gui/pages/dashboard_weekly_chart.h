#pragma once

// The painted seven-day bar chart of the Dashboard page's activity card: one bar per day,
// scaled to the largest day, the shown day highlighted with a glow, value labels above the
// bars and weekday names below. Geometry and label texts are plain functions.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dashboard.h"
#include "utils/local_time.h"

namespace lumivane {
class ChartValueAnimator;
}

namespace lumivane::dashboard::weekly_chart_geometry {

inline constexpr double BAR_RADIUS = 5;
inline constexpr double PAD_TOP = 28;
inline constexpr double PAD_BOTTOM = 24;
inline constexpr double PAD_SIDE = 16;
inline constexpr double BAR_GAP_RATIO = 0.35;
inline constexpr double MIN_BAR_HEIGHT = 3;

// One rectangle per value, scaled so the largest value fills the usable height; every bar
// is at least 3 high.
std::vector<QRectF> bar_rects(const std::vector<double>& values, double width, double height);

// The first bar whose rectangle, widened by 4 on each side, raised by the top padding and
// lowered by the bottom padding, contains the point; -1 for none.
int hovered_index(const std::vector<QRectF>& bars, QPointF point);

// Empty below a minute, then "42m", "2h" or "1.5h".
QString format_bar_label(std::int64_t seconds);

QRectF value_label_box(const QRectF& bar);

// The highlighted bar's glow: a radial fade from the bar's top centre with a radius of 0.9 of
// the bar's height, drawn through the circle of that radius that starts 0.3 of it above the
// centre. Where the chart's edge comes nearer than the glow reaches, the glow is squeezed on
// that side only (left, right, up), so it fades out inside the chart instead of being cut
// off by it; each squeeze is a factor of at most 1.
struct Glow {
    QPointF centre;
    double radius;
    double left, right, up;
};
Glow glow_of(const QRectF& bar, double width);
QRectF day_label_box(int index, int count, double width, double height);

} // namespace lumivane::dashboard::weekly_chart_geometry

namespace lumivane::dashboard {

class WeeklyChart : public QWidget {
    Q_OBJECT
public:
    explicit WeeklyChart(QWidget* parent = nullptr);

    // The seven days, oldest first, and the day whose bar is highlighted.
    void set_data(const std::vector<DailyUsageSummary>& days, std::optional<Date> today);

    const std::vector<DailyUsageSummary>& days() const { return m_days; }
    const std::vector<double>& animated_values() const { return m_animated_values; }
    int hovered_index() const { return m_hovered_index; }
    // The bars at the current widget size, from the animated values when they match the days.
    std::vector<QRectF> bar_rects() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_animated_values(const std::vector<double>& values);

    std::vector<DailyUsageSummary> m_days;
    std::optional<Date> m_today;
    int m_hovered_index = -1;
    std::vector<double> m_animated_values;
    ChartValueAnimator* m_animator;
};

} // namespace lumivane::dashboard

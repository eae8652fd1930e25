#pragma once

// The Insights page's activity-by-hour chart: 24 bars of today's local hours scaled to the
// largest, the peak highlighted, a glow under the peak and the hovered bar, five hour
// labels, and values that glide to new ones. Its geometry is plain functions.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace lumivane {
class ChartValueAnimator;
}

namespace lumivane::insights::hourly_geometry {

inline constexpr int HOURS = 24;
inline constexpr int HEIGHT = 140;
inline constexpr double PAD_SIDE = 20;
inline constexpr double PAD_TOP = 20;
inline constexpr double PAD_BOTTOM = 22;
inline constexpr int AREA_HEIGHT = 98;  // HEIGHT - PAD_TOP - PAD_BOTTOM
inline constexpr double BASELINE = 118; // the bars stand on it
inline constexpr double BAR_SPACING = 3;
inline constexpr int UNUSED_HEIGHT = 2; // the stub of an hour without use
// The lowest bar of an hour with any use: above the stub, so a used hour never looks
// emptier than an unused one.
inline constexpr int MIN_USED_HEIGHT = UNUSED_HEIGHT + 1;

// The largest value, or 1 when every value is 0.
double scale_max(const std::vector<double>& values);
// The first largest value's index when any value is above 0, else -1.
int peak_index(const std::vector<double>& values);
// The whole part of value / scale × 98 for a used hour, at least MIN_USED_HEIGHT; the
// stub for an unused one.
int bar_height(double value, double scale);
// The width of one hour's slot in a chart `width` wide.
double slot_width(double width);
QRectF bar_rect(int hour, double value, double scale, double width);
// The hour under the pointer's x: within the band between the side paddings (edges
// included), else -1.
int hovered_hour(double x, double width);

// The soft glow under a bar: a radial gradient about the middle of the bar's top edge.
struct Glow {
    QPointF centre;
    double radius;
    QRectF box; // the ellipse drawn
};
Glow glow(const QRectF& bar);

// The y of the dashed guide through the middle of the bar area.
int middle_guide_y();
// "12 AM", "6 AM", "12 PM", "6 PM", "11 PM" at hours 0, 6, 12, 18 and 23; empty elsewhere.
QString hour_label(int hour);
// Where an hour's label is drawn under its bar.
QRectF hour_label_rect(const QRectF& bar);

} // namespace lumivane::insights::hourly_geometry

namespace lumivane::insights {

class HourlyChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int ANIMATION_MS = 160;

    explicit HourlyChart(QWidget* parent = nullptr);

    // Seconds per local hour; missing hours count as 0. The bars glide to the new values
    // (the first data appear at once).
    void set_data(const std::vector<std::int64_t>& hourly_seconds);

    const std::vector<double>& values() const { return m_hourly_data; }
    int peak_index() const { return m_peak_idx; }
    int hovered_index() const { return m_hovered_idx; }
    ChartValueAnimator* animator() const { return m_animator; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_animated_values(const std::vector<double>& values);

    std::vector<double> m_hourly_data;
    int m_peak_idx = -1;
    int m_hovered_idx = -1;
    ChartValueAnimator* m_animator;
};

} // namespace lumivane::insights

#pragma once

// One day's use per local hour: 24 capsule bars on a fixed 0-60 minute scale, a minute grid,
// hour labels every three hours, and the hovered hour's minutes in a small tooltip.

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace lumivane {

class HourlyValueAnimator;

class DailyUsageChart : public QWidget {
    Q_OBJECT
public:
    explicit DailyUsageChart(QWidget* parent = nullptr);

    // hour_values: hours of use in each local hour (1.0 = 60 minutes). The labels are fixed
    // by the chart, so hour_labels is accepted and not used.
    void update_chart(const QStringList& hour_labels, const std::vector<double>& hour_values);

    const std::vector<double>& values() const { return m_values; }
    int hovered_index() const { return m_hovered_index; }
    std::vector<QRectF> bar_rects() const;

    QSize sizeHint() const override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void on_animated_values(const std::vector<double>& values);
    void set_hovered(int index);

    std::vector<double> m_values;
    int m_hovered_index = -1;
    HourlyValueAnimator* m_animator;
};

} // namespace lumivane

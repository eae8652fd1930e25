#pragma once

// One day's use per local hour: 24 capsule bars on a fixed 0-60 minute scale, a minute grid,
// hour labels every three hours, and the hovered hour's minutes in a small tooltip.

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace lumivane {

class HourlyValueAnimator;

class DailyUsageChart : public QWidget {
    Q_OBJECT
public:
    explicit DailyUsageChart(QWidget* parent = nullptr);

    // hour_values: hours of use in each local hour (1.0 = 60 minutes), which the bars show;
    // hour_seconds: the same hours in whole seconds, whose minutes the tooltip names (rounded
    // hours would lose them: 59 min 03 s is 0.98 h, 58.8 min). Without them the tooltip takes
    // the values. The labels are fixed by the chart, so hour_labels is accepted and not used.
    void update_chart(const QStringList& hour_labels, const std::vector<double>& hour_values,
                      const std::vector<std::int64_t>& hour_seconds = {});

    const std::vector<double>& values() const { return m_values; }
    int hovered_index() const { return m_hovered_index; }
    // The tooltip's text for the hovered hour; empty while none shows.
    QString tooltip_text() const;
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
    std::vector<std::int64_t> m_seconds;
    int m_hovered_index = -1;
    HourlyValueAnimator* m_animator;
};

} // namespace lumivane

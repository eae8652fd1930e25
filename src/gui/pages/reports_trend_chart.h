#pragma once

// The Reports page's usage trend: one bar per day of the range (or per week, month or year
// when the days do not fit side by side), over a time axis whose ticks follow the busiest
// bar, with a dashed grid, thinned labels and the busiest bar highlighted. New data glide to
// their heights. The chart takes no mouse input.

#include <QWidget>

#include <vector>

#include "gui/pages/reports_trend_geometry.h"
#include "models/dashboard.h"

namespace lumivane {
class ChartValueAnimator;
}

namespace lumivane::reports {

class TrendChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 160;

    explicit TrendChart(QWidget* parent = nullptr);

    void set_data(const std::vector<DailyUsageSummary>& days);

    const std::vector<DailyUsageSummary>& data() const { return m_data; }
    const std::vector<double>& animated_values() const { return m_animated_values; }
    // The bars at the current size.
    trend_geometry::Bars bars() const;
    // The labels under the bars at the current size, as they are drawn.
    struct BarLabel {
        QRectF box;
        QString text;
    };
    std::vector<BarLabel> bar_labels() const;
    trend_geometry::Grouping grouping() const { return m_grouping; }

signals:
    // The bars started to stand for other periods (days, weeks, months, years).
    void grouping_changed(trend_geometry::Grouping grouping);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void on_animated_values(const std::vector<double>& values);
    std::vector<BarLabel> bar_labels(const trend_geometry::Bars& bars, const trend_geometry::BarLayout& layout) const;
    void update_grouping();

    std::vector<DailyUsageSummary> m_data;
    std::vector<double> m_animated_values;
    trend_geometry::Grouping m_grouping = trend_geometry::Grouping::Days;
    ChartValueAnimator* m_animator;
};

} // namespace lumivane::reports

#pragma once

// The older seven-day chart of an earlier dashboard: one bar per day in hours, each with its
// value above it ("1.5h"). Nothing shows it now.

#include <QStringList>

#include <vector>

#include "charts/base_usage_chart.h"

namespace lumivane {

class WeeklyUsageChart : public BaseUsageChart {
    Q_OBJECT
public:
    explicit WeeklyUsageChart(QWidget* parent = nullptr);

    // day_values in hours; a label's line break shows as a space.
    void update_chart(const QStringList& day_labels, const std::vector<double>& day_values);

    const std::vector<QGraphicsSimpleTextItem*>& value_items() const { return m_value_items; }

private:
    void clear_value_labels();

    std::vector<QGraphicsSimpleTextItem*> m_value_items;
};

} // namespace lumivane

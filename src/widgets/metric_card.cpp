/*
 * Builds a column of three labels through the shared metric helpers and keeps pointers to the two
 * that set_content rewrites.
 */
#include "widgets/metric_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "widgets/metric_style.h"

namespace lumivane::widgets {

MetricCard::MetricCard(const QString& title, const QString& value, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* layout = setup_metric_card(this);
    add_metric_label(layout, QStringLiteral("metricTitle"), title, false);
    m_value = add_metric_label(layout, QStringLiteral("metricValue"), value, false);
    // Only the subtitle wraps; a long title or value stays on one line.
    m_subtitle = add_metric_label(layout, QStringLiteral("metricSubtitle"), subtitle, true);
}

void MetricCard::set_content(const QString& value, const QString& subtitle) {
    m_value->setText(value);
    m_subtitle->setText(subtitle);
}

} // namespace lumivane::widgets

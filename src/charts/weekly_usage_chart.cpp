#include "charts/weekly_usage_chart.h"

#include <QtCharts/QValueAxis>

#include <charconv>

#include "gui/palette.h"

namespace lumivane {
namespace {

// "1.5h": one decimal of the exact value, whatever the locale, so 0.25 gives "0.2h".
QString hours_text(double hours) {
    char buf[400]; // room for any finite double in fixed notation
    const auto written = std::to_chars(buf, buf + sizeof buf, hours, std::chars_format::fixed, 1);
    if (written.ec != std::errc()) {
        return QStringLiteral("0h");
    }
    return QString::fromLatin1(buf, written.ptr - buf) + QLatin1Char('h');
}

} // namespace

WeeklyUsageChart::WeeklyUsageChart(QWidget* parent) : BaseUsageChart(280, QSize(520, 320), parent) {
    left_axis()->setTitleText(QStringLiteral("Hours"));
    left_axis()->setTitleBrush(QColor(palette::PLOT_AXIS_TITLE));
}

void WeeklyUsageChart::update_chart(const QStringList& day_labels, const std::vector<double>& day_values) {
    clear_value_labels();
    draw_bars(day_labels, day_values, 0.56, QColor(palette::PLOT_BAR));
    const QColor text_color(palette::PLOT_VALUE_TEXT);
    for (std::size_t i = 0; i < day_values.size(); ++i) {
        const double height = bar_height(day_values[i]);
        const QString text = height > 0.0 ? hours_text(height) : QStringLiteral("0h");
        m_value_items.push_back(add_text(text, text_color, QPointF(static_cast<double>(i), height + 0.12)));
    }
}

void WeeklyUsageChart::clear_value_labels() {
    for (QGraphicsSimpleTextItem* item : m_value_items) {
        remove_text(item);
    }
    m_value_items.clear();
}

} // namespace lumivane

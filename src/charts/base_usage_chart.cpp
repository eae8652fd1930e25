#include "charts/base_usage_chart.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>

#include <QFont>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "gui/palette.h"

namespace lumivane {
namespace {

constexpr int kAxisLineAlpha = 40;
constexpr int kGridAlpha = 15; // 0.06 of full opacity

QColor axis_line_color(int alpha) {
    QColor color(palette::PLOT_AXIS_LINE);
    color.setAlpha(alpha);
    return color;
}

void style_axis(QAbstractAxis* axis) {
    axis->setLinePen(QPen(axis_line_color(kAxisLineAlpha), 1));
    QFont font = axis->labelsFont();
    font.setPointSize(8);
    axis->setLabelsFont(font);
    axis->setLabelsColor(QColor(palette::TEXT_MUTED));
    axis->setMinorGridLineVisible(false);
}

// A tick step of 1, 2 or 5 times a power of ten that gives about four steps up to `top`.
double tick_interval(double top) {
    const double raw = std::max(top, 1e-9) / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * magnitude >= raw) {
            return factor * magnitude;
        }
    }
    return 10.0 * magnitude;
}

} // namespace

UsageChartRanges usage_chart_ranges(std::size_t bar_count, double max_height) {
    const double n = static_cast<double>(bar_count);
    const double baseline = std::max(max_height * BaseUsageChart::kBaselinePadding, 0.04);
    const double top = std::max(1.0, max_height * (1.0 + BaseUsageChart::kTopPaddingRatio));
    return {
        .x = {-0.65, std::max(n - 0.35, 0.65)},
        .y = {-baseline, top},
        .limit_x = {-1.0, std::max(n, 1.0)},
        .limit_y = {-baseline, std::max(top, 1.0)},
    };
}

BaseUsageChart::BaseUsageChart(int min_height, QSize hint_size, QWidget* parent)
    : QChartView(parent), m_hint_size(hint_size), m_bottom_axis(new QCategoryAxis()), m_left_axis(new QValueAxis()) {
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(palette::CARD));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(min_height);
    setContextMenuPolicy(Qt::NoContextMenu);
    setRubberBand(QChartView::NoRubberBand);

    QChart* plot = chart();
    plot->setBackgroundBrush(QColor(palette::CARD));
    plot->setBackgroundPen(Qt::NoPen);
    plot->setBackgroundRoundness(0);
    plot->setPlotAreaBackgroundVisible(false);
    plot->legend()->hide();
    plot->setMargins(QMargins(8, 6, 4, 6));
    plot->layout()->setContentsMargins(0, 0, 0, 0);

    style_axis(m_bottom_axis);
    m_bottom_axis->setGridLineVisible(false);
    m_bottom_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    style_axis(m_left_axis);
    m_left_axis->setGridLinePen(QPen(axis_line_color(kGridAlpha), 1));
    m_left_axis->setTickType(QValueAxis::TicksDynamic);
    m_left_axis->setTickAnchor(0.0);
    m_left_axis->setMinorTickCount(0);
    m_left_axis->setLabelFormat(QStringLiteral("%g"));
    plot->addAxis(m_bottom_axis, Qt::AlignBottom);
    plot->addAxis(m_left_axis, Qt::AlignLeft);

    connect(plot, &QChart::plotAreaChanged, this, [this] { place_texts(); });
    draw_bars({}, {}, 0.0, QColor());
}

double BaseUsageChart::bar_height(double value) {
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

QSize BaseUsageChart::sizeHint() const {
    return m_hint_size;
}

void BaseUsageChart::draw_bars(const QStringList& labels, const std::vector<double>& values, double width,
                               const QColor& brush_color) {
    QChart* plot = chart();
    plot->removeAllSeries();
    m_bar_item = nullptr;
    for (const PlacedText& text : m_texts) {
        delete text.item;
    }
    m_texts.clear();

    double y_max = 0.0;
    if (!values.empty()) {
        auto* bars = new QBarSet(QString());
        for (const double value : values) {
            const double height = bar_height(value);
            bars->append(height);
            y_max = std::max(y_max, height);
        }
        bars->setColor(brush_color);
        QColor outline = brush_color;
        outline.setAlpha(100);
        bars->setPen(QPen(outline, 0.5));
        m_bar_item = new QBarSeries();
        m_bar_item->setBarWidth(width);
        m_bar_item->append(bars);
        plot->addSeries(m_bar_item);
        m_bar_item->attachAxis(m_bottom_axis);
        m_bar_item->attachAxis(m_left_axis);
    }

    // The axis knows its ticks by their texts, so a repeated label gets zero-width spaces to
    // keep its own tick.
    for (const QString& old : m_bottom_axis->categoriesLabels()) {
        m_bottom_axis->remove(old);
    }
    const qsizetype ticks = std::min<qsizetype>(labels.size(), static_cast<qsizetype>(values.size()));
    for (qsizetype i = 0; i < ticks; ++i) {
        QString label = labels[i];
        label.replace(QLatin1Char('\n'), QLatin1Char(' '));
        while (m_bottom_axis->categoriesLabels().contains(label)) {
            label.append(QChar(0x200B));
        }
        m_bottom_axis->append(label, static_cast<double>(i));
    }

    m_ranges = usage_chart_ranges(values.size(), y_max);
    m_bottom_axis->setStartValue(m_ranges.x.min);
    m_bottom_axis->setRange(m_ranges.x.min, m_ranges.x.max);
    m_left_axis->setRange(m_ranges.y.min, m_ranges.y.max);
    m_left_axis->setTickInterval(tick_interval(m_ranges.y.max));
}

QGraphicsSimpleTextItem* BaseUsageChart::add_text(const QString& text, const QColor& color, QPointF at) {
    auto* item = new QGraphicsSimpleTextItem(text, chart());
    item->setBrush(color);
    m_texts.push_back({item, at});
    place_text(m_texts.back());
    return item;
}

void BaseUsageChart::remove_text(QGraphicsSimpleTextItem* item) {
    const auto it =
        std::find_if(m_texts.begin(), m_texts.end(), [item](const PlacedText& t) { return t.item == item; });
    if (it != m_texts.end()) {
        delete it->item;
        m_texts.erase(it);
    }
}

void BaseUsageChart::place_text(const PlacedText& text) const {
    const QPointF anchor = chart()->mapToPosition(text.at, m_bar_item);
    const QRectF box = text.item->boundingRect();
    text.item->setPos(anchor - QPointF(box.width() / 2.0, box.height()));
}

void BaseUsageChart::place_texts() {
    for (const PlacedText& text : m_texts) {
        place_text(text);
    }
}

} // namespace lumivane

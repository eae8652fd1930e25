#include "charts/daily_usage_chart.h"

#include "charts/daily_usage_geometry.h"
#include "charts/hourly_value_animator.h"
#include "gui/palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace lumivane {

namespace geo = daily_usage_geometry;

namespace {

constexpr int ANIMATION_MS = 160;

QColor accent(int alpha) {
    return QColor(59, 130, 246, alpha);
}

QFont label_font() {
    return QFont(QStringLiteral("Inter"), 8);
}

QFont tooltip_font() {
    QFont font(QStringLiteral("Inter"), 8);
    font.setBold(true);
    return font;
}

} // namespace

DailyUsageChart::DailyUsageChart(QWidget* parent)
    : QWidget(parent), m_values(geo::HOURS, 0.0), m_seconds(geo::HOURS, 0),
      m_animator(new HourlyValueAnimator([this](const std::vector<double>& v) { on_animated_values(v); }, ANIMATION_MS,
                                         this)) {
    setMinimumHeight(190);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize DailyUsageChart::sizeHint() const {
    return {720, 280};
}

void DailyUsageChart::update_chart(const QStringList& /*hour_labels*/, const std::vector<double>& hour_values,
                                   const std::vector<std::int64_t>& hour_seconds) {
    std::vector<std::int64_t> seconds = geo::chart_seconds(hour_values, hour_seconds);
    if (seconds != m_seconds) {
        m_seconds = std::move(seconds);
        if (m_hovered_index >= 0) {
            update();
        }
    }
    m_animator->animate_to(geo::chart_values(hour_values));
}

QString DailyUsageChart::tooltip_text() const {
    if (m_hovered_index < 0 || m_hovered_index >= static_cast<int>(m_values.size()) ||
        !(m_values[static_cast<std::size_t>(m_hovered_index)] > 0)) {
        return {};
    }
    return geo::tooltip_text(m_seconds[static_cast<std::size_t>(m_hovered_index)]);
}

void DailyUsageChart::on_animated_values(const std::vector<double>& values) {
    m_values = values;
    update();
}

std::vector<QRectF> DailyUsageChart::bar_rects() const {
    return geo::bar_rects(m_values, width(), height());
}

void DailyUsageChart::set_hovered(int index) {
    if (index != m_hovered_index) {
        m_hovered_index = index;
        update();
    }
}

void DailyUsageChart::mouseMoveEvent(QMouseEvent* event) {
    set_hovered(geo::hovered_index(bar_rects(), height(), event->position()));
    QWidget::mouseMoveEvent(event);
}

void DailyUsageChart::leaveEvent(QEvent* event) {
    set_hovered(-1);
    QWidget::leaveEvent(event);
}

void DailyUsageChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    painter.setFont(label_font());
    for (const auto& line : geo::GRID_LINES) {
        const double y = geo::grid_y(line.value, h);
        QPen pen(QColor(255, 255, 255, 8), 1);
        pen.setStyle(line.value == 0.0 ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        const int row = static_cast<int>(y);
        painter.drawLine(QPointF(geo::PAD_LEFT, row), QPointF(w - geo::PAD_RIGHT, row));
        painter.setPen(QColor(palette::TEXT_MUTED));
        painter.drawText(geo::grid_label_box(y), Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(line.label));
    }

    const std::vector<QRectF> bars = bar_rects();
    const int count = static_cast<int>(bars.size());
    for (int i = 0; i < count; ++i) {
        const QRectF& bar = bars[static_cast<std::size_t>(i)];
        const double value = m_values[static_cast<std::size_t>(i)];
        const bool hovered = i == m_hovered_index;
        if (value <= geo::EMPTY_VALUE) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent(30));
            painter.drawRoundedRect(geo::empty_strip(bar, h), 1, 1);
        } else {
            QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
            gradient.setColorAt(0, QColor(hovered ? palette::ACCENT_LIGHT : palette::ACCENT));
            gradient.setColorAt(1, QColor(hovered ? palette::ACCENT_SOFT : palette::ACCENT_DEEP));
            painter.setBrush(gradient);
            painter.setPen(hovered ? QPen(QColor(palette::ACCENT_PALE), 1) : QPen(Qt::NoPen));
            const double radius = bar.width() / 2;
            painter.drawRoundedRect(bar, radius, radius);
        }
        const QString label = geo::hour_label(i);
        if (!label.isEmpty()) {
            painter.setPen(QColor(palette::TEXT_MUTED));
            painter.drawText(geo::hour_label_box(i, count, w, h), Qt::AlignCenter, label);
        }
    }

    if (m_hovered_index >= 0 && m_hovered_index < count) {
        const QString text = tooltip_text();
        if (!text.isEmpty()) {
            const QFont font = tooltip_font();
            const QFontMetricsF metrics(font);
            const QRectF box = geo::tooltip_rect(bars[static_cast<std::size_t>(m_hovered_index)], w,
                                                 metrics.horizontalAdvance(text), metrics.height());
            painter.setPen(QPen(accent(255), 1));
            painter.setBrush(QColor(15, 23, 42));
            painter.drawRoundedRect(box, 4, 4);
            painter.setFont(font);
            painter.setPen(QColor(palette::WHITE));
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
}

} // namespace lumivane

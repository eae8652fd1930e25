/*
 * Paints 24 hourly bars and follows the pointer over them. The geometry functions hold the
 * arithmetic and know nothing of the widget. Data go from set_data into the animator, which hands
 * values back through on_animated_values; that stores them, finds the peak again and asks for a
 * repaint. Painting and hover detection both use slot_width, so the highlighted bar is the one
 * under the pointer.
 */
#include "gui/pages/insights_hourly_chart.h"

#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "gui/palette.h"
#include "gui/ui_common.h"

namespace lumivane::insights {
namespace hourly_geometry {

double scale_max(const std::vector<double>& values) {
    const bool any = std::any_of(values.begin(), values.end(), [](double v) { return v != 0; });
    return any ? *std::max_element(values.begin(), values.end()) : 1.0;
}

int peak_index(const std::vector<double>& values) {
    // This also catches an empty list, for which the subtraction below would give 0 instead of -1.
    if (std::none_of(values.begin(), values.end(), [](double v) { return v > 0; })) {
        return -1;
    }
    // max_element returns the first of equal values, so a tie goes to the earlier hour.
    return static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
}

int bar_height(double value, double scale) {
    // Written as a negation so that NaN also ends up as the stub.
    if (!(value > 0)) {
        return UNUSED_HEIGHT;
    }
    // With a scale of 3600, a value of 900 gives 0.25 × 98 = 24.5, drawn as 24 px; a value of 10
    // gives 0 px and is raised to 3.
    const double ratio = scale > 0 ? std::min(value / scale, 1.0) : 1.0;
    return std::max(MIN_USED_HEIGHT, static_cast<int>(ratio * AREA_HEIGHT));
}

double slot_width(double width) {
    return (width - 2 * PAD_SIDE) / HOURS;
}

QRectF bar_rect(int hour, double value, double scale, double width) {
    const double s = slot_width(width);
    const int b = bar_height(value, scale);
    // In a chart 760 px wide a slot is 30 px and a bar 27 px, so hour 6 starts at 20 + 180 + 1 =
    // 201. Very narrow slots still get a 2 px bar.
    const double w = std::max(2.0, std::floor(s - BAR_SPACING));
    return QRectF(PAD_SIDE + hour * s + 1, BASELINE - b, w, b);
}

int hovered_hour(double x, double width) {
    if (x < PAD_SIDE || x > width - PAD_SIDE) {
        return -1;
    }
    const double s = slot_width(width);
    // At a width of exactly 40 px, x = 20 passes the check above while the slot is 0 wide, and the
    // division below would fail.
    if (!(s > 0)) {
        return -1;
    }
    // The right edge belongs to the band: at 760 px wide, x = 740 gives 720 / 30 = 24, which the
    // clamp brings back to hour 23.
    return std::clamp(static_cast<int>(std::floor((x - PAD_SIDE) / s)), 0, HOURS - 1);
}

Glow glow(const QRectF& bar) {
    const double b = bar.height();
    // A bar 50 px high gets a radius of 40 and a box that starts 12 px above its top and is 80 px
    // high, so most of the glow lies below the top edge.
    const double r = b > 0 ? 0.8 * b : 10.0;
    const QPointF centre(bar.center().x(), bar.top());
    return {centre, r, QRectF(centre.x() - r, bar.top() - 0.3 * r, 2 * r, 2 * r)};
}

int middle_guide_y() {
    return static_cast<int>(PAD_TOP) + AREA_HEIGHT / 2;
}

QString hour_label(int hour) {
    switch (hour) {
    case 0:
        return QStringLiteral("12 AM");
    case 6:
        return QStringLiteral("6 AM");
    case 12:
        return QStringLiteral("12 PM");
    case 18:
        return QStringLiteral("6 PM");
    case 23:
        return QStringLiteral("11 PM");
    default:
        return QString();
    }
}

QRectF hour_label_rect(const QRectF& bar) {
    return QRectF(bar.left() - 12, BASELINE + 4, 30, 14);
}

} // namespace hourly_geometry

namespace {

namespace geo = hourly_geometry;

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

} // namespace

// The animator's callback writes to the members declared before it, which are therefore already
// initialised when it is created.
HourlyChart::HourlyChart(QWidget* parent)
    : QWidget(parent), m_hourly_data(geo::HOURS, 0.0),
      m_animator(new ChartValueAnimator([this](const std::vector<double>& v) { on_animated_values(v); },
                                        ANIMATION_MS, this)) {
    setFixedHeight(geo::HEIGHT);
    // Without tracking, Qt sends move events only while a button is pressed.
    setMouseTracking(true);
    setAttribute(Qt::WA_StyledBackground, false);
}

void HourlyChart::set_data(const std::vector<std::int64_t>& hourly_seconds) {
    std::vector<double> values(hourly_seconds.begin(), hourly_seconds.end());
    if (values.size() < static_cast<std::size_t>(geo::HOURS)) {
        values.resize(geo::HOURS, 0.0);
    }
    // m_hourly_data is not touched here; it changes when the animator calls back.
    m_animator->animate_to(values);
}

void HourlyChart::on_animated_values(const std::vector<double>& values) {
    m_hourly_data = values;
    // Found again for each set of values, so the highlight fits the bars as drawn during a glide.
    m_peak_idx = geo::peak_index(m_hourly_data);
    update();
}

void HourlyChart::mouseMoveEvent(QMouseEvent* event) {
    const int hour = geo::hovered_hour(event->position().x(), width());
    if (hour != m_hovered_idx) {
        m_hovered_idx = hour;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void HourlyChart::leaveEvent(QEvent* event) {
    m_hovered_idx = -1;
    update();
    QWidget::leaveEvent(event);
}

void HourlyChart::paintEvent(QPaintEvent*) {
    const double w = width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Taken from the values now displayed, not from the target of the glide.
    const double scale = geo::scale_max(m_hourly_data);

    QPen guide(QColor(palette::CARD_BORDER), 1, Qt::DashLine);
    p.setPen(guide);
    p.drawLine(QPointF(geo::PAD_SIDE, geo::PAD_TOP), QPointF(w - geo::PAD_SIDE, geo::PAD_TOP));
    const double mid = geo::middle_guide_y();
    p.drawLine(QPointF(geo::PAD_SIDE, mid), QPointF(w - geo::PAD_SIDE, mid));

    QFont font = this->font();
    font.setPixelSize(9);
    p.setFont(font);

    const int count = std::min<int>(geo::HOURS, static_cast<int>(m_hourly_data.size()));
    for (int i = 0; i < count; ++i) {
        const bool peak = i == m_peak_idx;
        const bool hovered = i == m_hovered_idx;
        const QRectF bar = geo::bar_rect(i, m_hourly_data[static_cast<std::size_t>(i)], scale, w);

        // Drawn before the bar, so the bar covers its part of the glow.
        if (peak || hovered) {
            const geo::Glow g = geo::glow(bar);
            QRadialGradient gradient(g.centre, g.radius);
            gradient.setColorAt(0, accent(30));
            gradient.setColorAt(1, accent(0));
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawEllipse(g.box);
        }

        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        // The peak is tested first and keeps its own colours while hovered.
        if (peak) {
            fill.setColorAt(0, QColor(palette::ACCENT_LIGHT));
            fill.setColorAt(1, QColor(palette::ACCENT));
        } else if (hovered) {
            fill.setColorAt(0, accent(200));
            fill.setColorAt(1, accent(140));
        } else {
            fill.setColorAt(0, accent(120));
            fill.setColorAt(1, accent(70));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bar, 2, 2);

        const QString label = geo::hour_label(i);
        if (!label.isEmpty()) {
            // The bar was drawn without a pen, and text needs one.
            p.setPen(QColor(peak ? palette::TEXT_SECONDARY : palette::TEXT_MUTED));
            p.drawText(geo::hour_label_rect(bar), Qt::AlignCenter, label);
        }
    }
}

} // namespace lumivane::insights

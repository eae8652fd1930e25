/*
 * Paints usage per day as a bar chart whose bars move to new values. set_data stores the days and
 * hands their seconds to the animator, which returns intermediate values through
 * on_animated_values, each time asking for a repaint. The bars are not stored but worked out from
 * the days and the current width, so a resize can change how days are grouped, and
 * grouping_changed announces that.
 */
#include "gui/pages/reports_trend_chart.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "gui/palette.h"
#include "gui/ui_common.h"

namespace lumivane::reports {

namespace geo = trend_geometry;

namespace {

constexpr double kBarRadius = 3;
// Alpha runs from 0 to 255, so an ordinary bar fades from about 47 % at its top to about 27 % at
// its bottom.
constexpr int kBarAlphaTop = 120;
constexpr int kBarAlphaBottom = 70;
constexpr int kEmptyStubAlpha = 45;

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

// Keeps one value per day in the order of the days; paintEvent relies on that when it replaces
// values by index.
std::vector<double> own_seconds(const std::vector<DailyUsageSummary>& days) {
    std::vector<double> seconds;
    seconds.reserve(days.size());
    for (const DailyUsageSummary& day : days) {
        seconds.push_back(static_cast<double>(day.duration_seconds));
    }
    return seconds;
}

} // namespace

TrendChart::TrendChart(QWidget* parent)
    : QWidget(parent),
      m_animator(new ChartValueAnimator([this](const std::vector<double>& values) { on_animated_values(values); },
                                        kAnimationMs, this)) {
    setMinimumHeight(160);
}

// m_data has to be replaced before update_grouping, which reads it through bars(). The animator
// gets values per day, not per bar, so a resize during the animation can regroup them without
// restarting it.
void TrendChart::set_data(const std::vector<DailyUsageSummary>& days) {
    m_data = days;
    m_animator->animate_to(own_seconds(days));
    update_grouping();
    update();
}

void TrendChart::on_animated_values(const std::vector<double>& values) {
    m_animated_values = values;
    update();
}

geo::Bars TrendChart::bars() const {
    return geo::group_days(m_data, geo::plot_width(width()));
}

std::vector<TrendChart::BarLabel> TrendChart::bar_labels() const {
    const geo::Bars bars = this->bars();
    return bar_labels(bars, geo::bar_layout(static_cast<int>(bars.groups.size()), width()));
}

// Takes the bars and layout from the caller so that paintEvent labels exactly what it painted. The
// layout must come from the same number of groups, because one index is used for both.
std::vector<TrendChart::BarLabel> TrendChart::bar_labels(const geo::Bars& bars, const geo::BarLayout& layout) const {
    std::vector<BarLabel> labels;
    if (bars.groups.empty()) {
        return labels;
    }
    const QFontMetricsF metrics(font());
    for (const int i : geo::labelled_bars(layout.centre)) {
        const QString& text = bars.groups[static_cast<std::size_t>(i)].label;
        labels.push_back({geo::bar_label_box(layout.centre[static_cast<std::size_t>(i)], width(), height(),
                                             metrics.horizontalAdvance(text)),
                          text});
    }
    return labels;
}

void TrendChart::update_grouping() {
    const geo::Grouping grouping = bars().grouping;
    if (grouping != m_grouping) {
        // Stored before the signal goes out, so a slot that leads back here finds the new grouping
        // and causes no second signal.
        m_grouping = grouping;
        emit grouping_changed(grouping);
    }
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_grouping();
    update();
}

void TrendChart::paintEvent(QPaintEvent*) {
    // Without days there would be no largest value to dereference for the axis below.
    if (m_data.empty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    // Scale and peak come from the data itself; the bars show the animated values where
    // the animator has delivered one.
    const geo::Bars bars = this->bars();
    std::vector<double> day_values = own_seconds(m_data);
    const std::vector<double> own = geo::group_values(bars, day_values);
    // Stops at the shorter list: with 7 days and 5 animated values, the last two days show their
    // own seconds. The grouped values in own were taken before this, so the axis and the peak stay
    // put while the bars move.
    for (std::size_t i = 0; i < day_values.size() && i < m_animated_values.size(); ++i) {
        day_values[i] = m_animated_values[i];
    }
    const std::vector<double> shown = geo::group_values(bars, day_values);
    const std::vector<geo::Tick> ticks = geo::axis_ticks(*std::max_element(own.begin(), own.end()));
    // The highest tick is the full scale for both grid lines and bars, which keeps them in step.
    const double top = ticks.back().seconds;
    const int peak = geo::peak_index(own);

    QPen grid_pen(QColor(palette::CARD_BORDER), 1);
    grid_pen.setStyle(Qt::DashLine);
    for (const geo::Tick& tick : ticks) {
        const double y = geo::grid_y(tick.seconds, top, h);
        p.setPen(grid_pen);
        p.drawLine(QPointF(geo::PAD_LEFT, y), QPointF(w - geo::PAD_RIGHT, y));
        p.setPen(QColor(palette::TEXT_MUTED));
        p.drawText(geo::tick_label_box(y), Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    p.setPen(QPen(QColor(palette::CARD_BORDER), 1));
    p.drawLine(QPointF(geo::PAD_LEFT, geo::PAD_TOP), QPointF(geo::PAD_LEFT, geo::PAD_TOP + geo::plot_height(h)));

    const int count = static_cast<int>(bars.groups.size());
    const geo::BarLayout layout = geo::bar_layout(count, w);
    // Limits the radius to half the bar's width: a bar 4 wide gets 2 instead of 3.
    const double radius = std::min(kBarRadius, layout.bar_width / 2.0);
    const auto paint_bar = [&](int i) {
        const double value = shown[static_cast<std::size_t>(i)];
        const QRectF bar = geo::bar_rect(layout, i, geo::bar_height(value, top, h), h);
        p.setPen(Qt::NoPen);
        // Tested before the peak, so even the peak bar is a faint stub while its animated value is
        // 0. Written as a negation, the test also catches NaN.
        if (!(value > 0)) {
            p.setBrush(accent(kEmptyStubAlpha));
        } else {
            // The gradient spans the bar's own height, so a short bar shows the full fade too.
            QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
            if (i == peak) {
                fill.setColorAt(0, QColor(palette::ACCENT_LIGHT));
                fill.setColorAt(1, QColor(palette::ACCENT));
            } else {
                fill.setColorAt(0, accent(kBarAlphaTop));
                fill.setColorAt(1, accent(kBarAlphaBottom));
            }
            p.setBrush(fill);
        }
        p.drawRoundedRect(bar, radius, radius);
    };
    // The peak goes last, so nothing is drawn over it.
    for (int i = 0; i < count; ++i) {
        if (i != peak) {
            paint_bar(i);
        }
    }
    // A negative index means no peak; the loop above has then painted every bar.
    if (peak >= 0) {
        paint_bar(peak);
    }

    p.setPen(QColor(palette::TEXT_MUTED));
    for (const BarLabel& label : bar_labels(bars, layout)) {
        p.drawText(label.box, Qt::AlignCenter, label.text);
    }
}

} // namespace lumivane::reports

/*
 * Lays out and paints one bar per day, with a duration above the bar and the weekday below it. The
 * free functions turn values, sizes and points into rectangles and texts and hold no state, so
 * painting and hit-testing share the same geometry. New days are stored in the widget and passed
 * as seconds to the animator, whose frames come back as animated values and request a repaint.
 * Mouse events update the hovered index, which the next paint reads together with the days and the
 * highlighted date.
 */
#include "gui/pages/dashboard_weekly_chart.h"

#include <QFont>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

#include "gui/palette.h"
#include "gui/ui_common.h"

namespace lumivane::dashboard {
namespace weekly_chart_geometry {

// Each value gets an equal slot, and 0.35 of the slot is gap, split evenly on both sides of the
// bar. At width 382 seven values have slots of 50 and bars 32.5 wide, the first at x = 16 + 8.75 =
// 24.75. At height 170 the usable height is 118, so half the largest value gives a bar 59 high
// with its top at 87.
std::vector<QRectF> bar_rects(const std::vector<double>& values, double width, double height) {
    std::vector<QRectF> rects;
    if (values.empty()) {
        return rects;
    }
    const double n = static_cast<double>(values.size());
    const double usable_w = width - 2 * PAD_SIDE;
    const double usable_h = height - PAD_TOP - PAD_BOTTOM;
    const double slot = usable_w / n;
    const double gap = slot * BAR_GAP_RATIO;
    const double bar_w = slot - gap;
    // Dereferencing max_element needs at least one value, which the early return ensures. When all
    // values are zero the scale becomes 1, so the division stays valid and the bars get the
    // minimum height.
    double scale = *std::max_element(values.begin(), values.end());
    if (scale <= 0) {
        scale = 1;
    }
    rects.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double ratio = std::min(values[i] / scale, 1.0);
        const double h = std::max(ratio * usable_h, MIN_BAR_HEIGHT);
        const double x = PAD_SIDE + static_cast<double>(i) * slot + gap / 2;
        const double y = PAD_TOP + usable_h - h;
        rects.emplace_back(x, y, bar_w, h);
    }
    return rects;
}

int hovered_index(const std::vector<QRectF>& bars, QPointF point) {
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // With slots of 50 the gap is 17.5, so a strip of 9.5 between two zones belongs to no bar.
        // With slots narrower than about 22.9 neighbouring zones overlap and the lower index wins.
        const QRectF zone = bars[i].adjusted(-4, -PAD_TOP, 4, PAD_BOTTOM);
        if (zone.contains(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString format_bar_label(std::int64_t seconds) {
    if (seconds < 60) {
        return QString();
    }
    if (seconds < 3600) {
        // Integer division drops the seconds, so 3599 gives "59m".
        return QString::number(seconds / 60) + QLatin1Char('m');
    }
    // Whole hours are caught first to leave out the decimal: 7200 gives "2h", while 5400 falls
    // through to "1.5h".
    if (seconds % 3600 == 0) {
        return QString::number(seconds / 3600) + QLatin1Char('h');
    }
    return QString::number(static_cast<double>(seconds) / 3600.0, 'f', 1) + QLatin1Char('h');
}

// The box ends 2 above the bar and is 10 wider on each side, so a text may be wider than its bar.
// For a full-height bar it spans 10 to 26, inside the top padding of 28.
QRectF value_label_box(const QRectF& bar) {
    return QRectF(bar.x() - 10, bar.y() - 18, bar.width() + 20, 16);
}

Glow glow_of(const QRectF& bar, double width) {
    // The fade reaches 0 at the radius, and the ellipse it is drawn through reaches up 0.3 of
    // the height: so it is seen up to 0.3 ry above the bar's top and, where the two shapes
    // cross, up to sqrt(1 - 0.35^2) = 0.94 rx to each side of its centre.
    constexpr double kReachUp = 0.3;
    constexpr double kReachSide = 0.94;
    const double r = 0.9 * bar.height();
    const QPointF centre(bar.center().x(), bar.top());
    // Room up to the edge divided by the distance the glow reaches, limited to 1. A bar 118 high
    // with its top at 28 has r = 106.2 and reaches up 31.86, so up is 28 / 31.86 = 0.88. A zero
    // radius returns 0 instead of dividing by it.
    const auto squeeze = [r](double room, double reach) {
        return r > 0 ? std::clamp(room / (reach * r), 0.0, 1.0) : 0.0;
    };
    return {centre, r, squeeze(centre.x(), kReachSide), squeeze(width - centre.x(), kReachSide),
            squeeze(centre.y(), kReachUp)};
}

QRectF day_label_box(int index, int count, double width, double height) {
    // The label takes the full slot, not the bar's width, and shares its centre with the bar. The
    // lower limit of 1 keeps a count of zero from dividing by zero.
    const double slot = (width - 2 * PAD_SIDE) / std::max(count, 1);
    return QRectF(PAD_SIDE + index * slot, height - PAD_BOTTOM + 4, slot, 16);
}

} // namespace weekly_chart_geometry

namespace {

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

// The glow drawn a quarter at a time around its centre, each quarter with its own squeeze;
// the quarters meet on whole pixels, so no seam shows.
void paint_glow(QPainter& p, const weekly_chart_geometry::Glow& g, const QSize& size) {
    if (g.radius <= 0) {
        return;
    }
    const int cx = qRound(g.centre.x());
    const int cy = qRound(g.centre.y());
    // A QRect built from two points includes both corners, so the left and upper quarters end at
    // cx - 1 and cy - 1 and no pixel is painted twice. The lower quarters keep a vertical factor
    // of 1.0.
    const struct {
        QRect clip;
        double sx, sy;
    } quarters[] = {
        {QRect(QPoint(0, 0), QPoint(cx - 1, cy - 1)), g.left, g.up},
        {QRect(QPoint(cx, 0), QPoint(size.width(), cy - 1)), g.right, g.up},
        {QRect(QPoint(0, cy), QPoint(cx - 1, size.height())), g.left, 1.0},
        {QRect(QPoint(cx, cy), QPoint(size.width(), size.height())), g.right, 1.0},
    };
    QRadialGradient glow(QPointF(0, 0), g.radius);
    glow.setColorAt(0, accent(45));
    glow.setColorAt(1, accent(0));
    for (const auto& q : quarters) {
        if (q.sx <= 0 || q.sy <= 0 || q.clip.isEmpty()) {
            continue;
        }
        p.save();
        p.setClipRect(q.clip);
        // The origin moves to the centre before scaling, so the squeeze leaves the centre in place
        // and the gradient shrinks along with the ellipse. Saving and restoring keeps one
        // quarter's clip and scale out of the next.
        p.translate(g.centre);
        p.scale(q.sx, q.sy);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QRectF(-g.radius, -0.3 * g.radius, 2 * g.radius, 2 * g.radius));
        p.restore();
    }
}

QString short_weekday(const Date& day) {
    const std::string_view name = weekday_short_name(day.weekday());
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

WeeklyChart::WeeklyChart(QWidget* parent)
    : QWidget(parent),
      m_animator(new ChartValueAnimator([this](const std::vector<double>& v) { on_animated_values(v); }, 160, this)) {
    // Without tracking, Qt sends move events only while a button is pressed, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(170);
}

void WeeklyChart::set_data(const std::vector<DailyUsageSummary>& days, std::optional<Date> today) {
    // The days are replaced before the animation starts, so frames are measured against the new
    // count.
    m_days = days;
    m_today = today;
    std::vector<double> seconds;
    seconds.reserve(days.size());
    for (const DailyUsageSummary& day : days) {
        seconds.push_back(static_cast<double>(day.duration_seconds));
    }
    m_animator->animate_to(seconds);
    update();
}

void WeeklyChart::on_animated_values(const std::vector<double>& values) {
    m_animated_values = values;
    update();
}

std::vector<QRectF> WeeklyChart::bar_rects() const {
    std::vector<double> values;
    // Animated values are used only when there is one per day; otherwise, as before the first
    // frame, the bars take the real durations.
    if (!m_animated_values.empty() && m_animated_values.size() == m_days.size()) {
        values = m_animated_values;
    } else {
        values.reserve(m_days.size());
        for (const DailyUsageSummary& day : m_days) {
            values.push_back(static_cast<double>(day.duration_seconds));
        }
    }
    return weekly_chart_geometry::bar_rects(values, width(), height());
}

void WeeklyChart::mouseMoveEvent(QMouseEvent* event) {
    const int index = weekly_chart_geometry::hovered_index(bar_rects(), event->position());
    // Repaints only when the pointer enters another zone or leaves one, not on each move.
    if (index != m_hovered_index) {
        m_hovered_index = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void WeeklyChart::leaveEvent(QEvent* event) {
    m_hovered_index = -1;
    update();
    QWidget::leaveEvent(event);
}

void WeeklyChart::paintEvent(QPaintEvent*) {
    if (m_days.empty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont label_font = font();
    label_font.setPixelSize(10);
    label_font.setWeight(QFont::Medium);
    QFont value_font = font();
    value_font.setPixelSize(10);
    value_font.setWeight(QFont::Bold);

    const std::vector<QRectF> bars = bar_rects();
    const int n = static_cast<int>(m_days.size());
    for (int i = 0; i < n && i < static_cast<int>(bars.size()); ++i) {
        const QRectF& bar = bars[static_cast<std::size_t>(i)];
        const DailyUsageSummary& day = m_days[static_cast<std::size_t>(i)];
        const bool highlighted = m_today && *m_today == day.day;
        const bool hovered = i == m_hovered_index;

        // The glow is painted before its own bar, so the bar covers it. Being highlighted takes
        // precedence over being hovered, in the fill as well as in the texts.
        if (highlighted) {
            paint_glow(p, weekly_chart_geometry::glow_of(bar, width()), size());
        }

        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        if (highlighted) {
            fill.setColorAt(0, QColor(palette::ACCENT_LIGHT));
            fill.setColorAt(1, QColor(palette::ACCENT_SOFT));
            p.setPen(QPen(QColor(palette::ACCENT_PALE), 1.2));
        } else if (hovered) {
            fill.setColorAt(0, accent(210));
            fill.setColorAt(1, accent(140));
            p.setPen(Qt::NoPen);
        } else {
            fill.setColorAt(0, accent(140));
            fill.setColorAt(1, accent(70));
            p.setPen(Qt::NoPen);
        }
        p.setBrush(fill);
        p.drawRoundedRect(bar, weekly_chart_geometry::BAR_RADIUS, weekly_chart_geometry::BAR_RADIUS);

        // The text comes from the stored duration, not the animated value, so it shows the final
        // figure while the bar is still moving.
        const QString value = weekly_chart_geometry::format_bar_label(day.duration_seconds);
        if (!value.isEmpty()) {
            p.setFont(value_font);
            p.setPen(QColor(highlighted ? palette::TEXT_PRIMARY
                                        : (hovered ? palette::TEXT_SECONDARY : palette::TEXT_MUTED)));
            p.drawText(weekly_chart_geometry::value_label_box(bar), Qt::AlignCenter, value);
        }
        p.setFont(label_font);
        p.setPen(QColor(highlighted ? palette::TEXT_PRIMARY : palette::TEXT_MUTED));
        p.drawText(weekly_chart_geometry::day_label_box(i, n, width(), height()), Qt::AlignCenter,
                   short_weekday(day.day));
    }
}

} // namespace lumivane::dashboard

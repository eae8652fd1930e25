#include "charts/daily_usage_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumivane::daily_usage_geometry {

namespace {
double usable_height(double height) {
    return height - PAD_TOP - PAD_BOTTOM;
}
} // namespace

std::vector<double> chart_values(const std::vector<double>& hour_values) {
    std::vector<double> values;
    values.reserve(HOURS);
    for (const double v : hour_values) {
        if (values.size() == HOURS) {
            break;
        }
        values.push_back(v > 0.0 ? v : 0.0); // also turns NaN into 0
    }
    values.resize(HOURS, 0.0);
    return values;
}

double slot_width(int count, double width) {
    return count > 0 ? (width - PAD_LEFT - PAD_RIGHT) / count : 0.0;
}

std::vector<QRectF> bar_rects(const std::vector<double>& values, double width, double height) {
    std::vector<QRectF> rects;
    if (values.empty()) {
        return rects;
    }
    const int n = static_cast<int>(values.size());
    const double uh = usable_height(height);
    const double slot = slot_width(n, width);
    const double gap = slot * BAR_GAP_RATIO;
    const double bar_width = slot - gap;
    rects.reserve(values.size());
    for (int i = 0; i < n; ++i) {
        const double bar_height = std::min(values[static_cast<std::size_t>(i)], 1.0) * uh;
        const double x = PAD_LEFT + i * slot + gap / 2;
        const double y = PAD_TOP + uh - bar_height;
        rects.emplace_back(x, y, bar_width, bar_height);
    }
    return rects;
}

int hovered_index(const std::vector<QRectF>& bars, double height, QPointF point) {
    const double top = PAD_TOP;
    const double bottom = PAD_TOP + usable_height(height);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double left = bars[i].x() - 1;
        const double right = left + bars[i].width() + 2;
        if (point.x() >= left && point.x() <= right && point.y() >= top && point.y() <= bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QRectF empty_strip(const QRectF& bar, double height) {
    return {bar.x(), PAD_TOP + usable_height(height) - 2, bar.width(), 2};
}

double grid_y(double value, double height) {
    const double uh = usable_height(height);
    return PAD_TOP + uh - value * uh;
}

QRectF grid_label_box(double y) {
    return {5, y - 6, 25, 12};
}

QString hour_label(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("12 AM");
    case 3:
        return QStringLiteral("3 AM");
    case 6:
        return QStringLiteral("6 AM");
    case 9:
        return QStringLiteral("9 AM");
    case 12:
        return QStringLiteral("12 PM");
    case 15:
        return QStringLiteral("3 PM");
    case 18:
        return QStringLiteral("6 PM");
    case 21:
        return QStringLiteral("9 PM");
    default:
        return {};
    }
}

QRectF hour_label_box(int index, int count, double width, double height) {
    const double slot = slot_width(count, width);
    return {PAD_LEFT + index * slot - 10, height - PAD_BOTTOM + 4, slot + 20, 16};
}

std::vector<std::int64_t> chart_seconds(const std::vector<double>& hour_values,
                                        const std::vector<std::int64_t>& hour_seconds) {
    std::vector<std::int64_t> seconds;
    seconds.reserve(HOURS);
    if (!hour_seconds.empty()) {
        for (const std::int64_t s : hour_seconds) {
            if (seconds.size() == HOURS) {
                break;
            }
            seconds.push_back(std::max<std::int64_t>(s, 0));
        }
    } else {
        for (const double v : chart_values(hour_values)) {
            seconds.push_back(static_cast<std::int64_t>(std::llround(std::min(v, 1e6) * 3600)));
        }
    }
    seconds.resize(HOURS, 0);
    return seconds;
}

QString tooltip_text(std::int64_t seconds) {
    return QString::number(std::max<std::int64_t>(seconds, 0) / 60) + QLatin1Char('m');
}

QRectF tooltip_rect(const QRectF& bar, double width, double text_advance, double font_height) {
    const double tw = text_advance + 10;
    const double th = font_height + 4;
    double x = bar.center().x() - tw / 2;
    x = std::min(x, width - PAD_RIGHT - tw);
    x = std::max(x, PAD_LEFT);
    const double y = std::max(4.0, bar.top() - th - 5);
    return {x, y, tw, th};
}

} // namespace lumivane::daily_usage_geometry

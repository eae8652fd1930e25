/*
 * Turns the page's figures into display strings, without any state. Durations go through
 * smart_duration, so the texts that contain one share the same format, and hours go through
 * twelve_hour.
 */
#include "gui/pages/insights_texts.h"

#include "utils/formatting.h"

namespace lumivane::insights {
namespace {

QString twelve_hour(std::int64_t hour) {
    // The remainder of a negative number is negative in C++, so 24 is added before the second
    // modulo: -1 becomes 23, and 24 becomes 0.
    const std::int64_t h = ((hour % 24) + 24) % 24;
    if (h == 0) {
        return QStringLiteral("12 AM");
    }
    if (h < 12) {
        return QString::number(h) + QStringLiteral(" AM");
    }
    if (h == 12) {
        return QStringLiteral("12 PM");
    }
    return QString::number(h - 12) + QStringLiteral(" PM");
}

} // namespace

QString format_hour_range(std::int64_t hour) {
    return twelve_hour(hour) + QStringLiteral(" - ") + twelve_hour(hour + 1);
}

QString switches_text(std::int64_t switches) {
    return QString::number(switches) + (switches == 1 ? QStringLiteral(" switch") : QStringLiteral(" switches"));
}

SwitchComparison compare_switches(std::int64_t today, std::optional<std::int64_t> yesterday,
                                  bool tracked_before_today) {
    // A count of 0 must leave here, because the percentage below divides by it.
    if (!yesterday || *yesterday <= 0) {
        return {tracked_before_today ? QStringLiteral("No switches yesterday") : QStringLiteral("First day of tracking"),
                false};
    }
    const std::int64_t diff = today - *yesterday;
    // Integer division drops the fraction: 5 today against 3 yesterday gives 200 / 3 = 66.
    const std::int64_t pct = (diff < 0 ? -diff : diff) * 100 / *yesterday;
    // The direction comes from the difference, not the percentage: 199 against 200 shows a green
    // down arrow with 0%.
    if (diff < 0) {
        return {QStringLiteral("\u2193 %1% from yesterday").arg(pct), true};
    }
    if (diff > 0) {
        return {QStringLiteral("\u2191 %1% from yesterday").arg(pct), false};
    }
    return {QStringLiteral("Same switches as yesterday"), false};
}

QString smart_duration(std::int64_t seconds) {
    return QString::fromStdString(format_duration_smart(static_cast<double>(seconds)));
}

QString most_used_sub_text(std::int64_t seconds, std::int64_t percent) {
    return smart_duration(seconds) + QStringLiteral(" (%1% of screen time)").arg(percent);
}

QString active_hours_text(double hours) {
    // Fixed notation with one decimal, so whole hours keep their ".0".
    return QString::number(hours, 'f', 1) + QLatin1Char('h');
}

QString screen_share_text(std::int64_t percent) {
    return QStringLiteral("%1% of screen time").arg(percent);
}

QString distribution_text(std::int64_t seconds, std::int64_t percent) {
    return smart_duration(seconds) + QStringLiteral(" (%1%)").arg(percent);
}

} // namespace lumivane::insights

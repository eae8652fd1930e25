/*
 * Turns dates into the page's wording and derives calendar days from a date-time or a clock.
 */
#include "gui/pages/dashboard_dates.h"

#include <cstdint>

namespace lumivane::dashboard {

QString long_date_text(const Date& date) {
    // A string_view need not be null-terminated, so its size goes along.
    const std::string_view month = month_name(date.month());
    return QStringLiteral("%1 %2, %3")
        .arg(QString::fromUtf8(month.data(), static_cast<qsizetype>(month.size())))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString day_in_words(const Date& shown, const Date& today) {
    // A shown day later than today gives a negative count and ends at "that day".
    const std::int64_t d = today.days_since_epoch() - shown.days_since_epoch();
    if (d == 0) {
        return QStringLiteral("today");
    }
    if (d == 1) {
        return QStringLiteral("yesterday");
    }
    // Stops at 6: seven days back has today's weekday name and would be ambiguous.
    if (d >= 2 && d <= 6) {
        const std::string_view name = weekday_name(shown.weekday());
        return QStringLiteral("on ") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    return QStringLiteral("that day"); // the date stands in the header and the day card
}

Date date_of(const DateTime& value) {
    const CivilTime c = value.civil();
    return Date(c.year, c.month, c.day);
}

Date local_today(const Clock& clock) {
    // An empty clock falls back to now_utc().
    return local_date_of(clock ? clock() : now_utc());
}

} // namespace lumivane::dashboard

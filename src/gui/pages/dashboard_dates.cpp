#include "gui/pages/dashboard_dates.h"

namespace lumivane::dashboard {

QString long_date_text(const Date& date) {
    const std::string_view month = month_name(date.month());
    return QStringLiteral("%1 %2, %3")
        .arg(QString::fromUtf8(month.data(), static_cast<qsizetype>(month.size())))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

Date date_of(const DateTime& value) {
    const CivilTime c = value.civil();
    return Date(c.year, c.month, c.day);
}

Date local_today(const Clock& clock) {
    return local_date_of(clock ? clock() : now_utc());
}

} // namespace lumivane::dashboard

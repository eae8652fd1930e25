#pragma once

// The dates the Dashboard page shows and compares.

#include <QString>

#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane::dashboard {

// "December 05, 2026": full month name, two-digit day, four-digit year.
QString long_date_text(const Date& date);

// How a sentence names the shown day: "today", "yesterday", "on Saturday" for the five days
// before those, else "that day".
QString day_in_words(const Date& shown, const Date& today);

// The calendar date of a date-time in its own UTC offset (a snapshot's last_refreshed).
Date date_of(const DateTime& value);

// The local calendar day at the clock's current instant.
Date local_today(const Clock& clock);

} // namespace lumivane::dashboard

#pragma once

// The short English texts the dashboard shows for durations. Every function cuts a fraction
// toward zero and takes a negative (or not-a-number) value as 0; hours have no upper limit.

#include <string>

#include "utils/time.h"

namespace lumivane {

// "1h 5m", "1h" or "5m"; never seconds, so anything under a minute is "0m".
std::string format_duration_compact(double total_seconds);

// "1h 05m", "5m 07s" or "7s": running timers and remaining pause time.
std::string format_duration_live(double total_seconds);

// The short text of the Insights, Timeline and Reports pages: "42s" below a minute, "18m"
// below an hour, else "1h 24m", or "2h" with no whole minute past the hours. Nothing is
// rounded up, so -5 gives "0s" and 59.9 gives "59s".
std::string format_duration_smart(double total_seconds);

// "1 hr 5 min" (minutes shown even when 0) or "5 min".
std::string format_duration_long(double total_seconds);

// The same text as format_duration_long.
std::string format_duration_caption(double total_seconds);

// "HH:MM:SS" of the value's own clock time.
std::string format_last_refreshed(const DateTime& value);

} // namespace lumivane

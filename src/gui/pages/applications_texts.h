#pragma once

// The texts of the Applications page, as plain functions of the figures and the clock.

#include <cstdint>
#include <optional>
#include <string>

#include "utils/time.h"

namespace lumivane::applications {

// The time of day of `instant` on the 12-hour clock, read in the local offset in force at
// that instant: "9:05 pm", "12:30 pm", "12:15 am".
std::string clock_time_text(const DateTime& instant);

// When an application was last active, as of `now`: "—" for none; the time of day alone
// when it was today, "yesterday 9:05 pm" the day before, else "Mar 3, 9:05 pm".
std::string format_last_active(const std::optional<DateTime>& last_active, const DateTime& now);

// "1 application", "12 applications".
std::string application_count_text(std::size_t count);

// "3 sessions  ·  Last active 9:05 pm", "1 session  ·  Last active —".
std::string card_meta_text(std::int64_t session_count, const std::string& last_active_text);

} // namespace lumivane::applications

/*
 * Turns instants and counts into the page's wording. The two functions that take an instant first
 * convert it to local time, and format_last_active builds on clock_time_text. Its result is the
 * text that card_meta_text expects as its second argument.
 */
#include "gui/pages/applications_texts.h"

#include "utils/local_time.h"

namespace lumivane::applications {

std::string clock_time_text(const DateTime& instant) {
    const CivilTime c = to_local(instant).civil();
    const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    std::string text = std::to_string(hour12);
    text += ':';
    text += static_cast<char>('0' + c.minute / 10);
    text += static_cast<char>('0' + c.minute % 10);
    text += c.hour < 12 ? " am" : " pm";
    return text;
}

// Compares local calendar days, not elapsed hours: at 12:10 am, a use twenty minutes earlier reads
// "yesterday 11:50 pm". Any other day, a later one included, gets the month and day without a
// year.
std::string format_last_active(const std::optional<DateTime>& last_active, const DateTime& now) {
    if (!last_active) {
        return "\u2014";
    }
    const Date day = local_date_of(*last_active);
    const Date today = local_date_of(now);
    const std::string time = clock_time_text(*last_active);
    if (day == today) {
        return time;
    }
    if (day == today.plus_days(-1)) {
        return "yesterday " + time;
    }
    return std::string(month_short_name(day.month())) + " " + std::to_string(day.day()) + ", " + time;
}

std::string application_count_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " application" : " applications");
}

std::string card_meta_text(std::int64_t session_count, const std::string& last_active_text) {
    return std::to_string(session_count) + (session_count == 1 ? " session" : " sessions") +
           "  \u00B7  Last active " + last_active_text;
}

} // namespace lumivane::applications

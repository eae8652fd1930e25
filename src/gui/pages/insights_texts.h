#pragma once

// The texts of the Insights page, as plain functions of its figures.

#include <QString>

#include <cstdint>
#include <optional>

namespace lumivane::insights {

// "12 AM - 1 AM", "11 AM - 12 PM", "11 PM - 12 AM": the hour and the next, modulo 24.
QString format_hour_range(std::int64_t hour);

// "1 switch", "3 switches".
QString switches_text(std::int64_t switches);

// The sub-line of the switches card: today against yesterday.
struct SwitchComparison {
    QString text;
    bool green = false; // fewer switches than yesterday
};
// With switches yesterday, the change in whole percent ("↓ 25% from yesterday", in green
// when fewer); without, "First day of tracking" only when nothing was tracked before
// today, else "No switches yesterday".
SwitchComparison compare_switches(std::int64_t today, std::optional<std::int64_t> yesterday,
                                  bool tracked_before_today);

// "2h 5m (41% of screen time)".
QString most_used_sub_text(std::int64_t seconds, std::int64_t percent);
// "3.0h", "0.4h".
QString active_hours_text(double hours);
// "41% of screen time".
QString screen_share_text(std::int64_t percent);
// "1h 12m (38%)": a distribution row's time and share.
QString distribution_text(std::int64_t seconds, std::int64_t percent);
// The short duration text.
QString smart_duration(std::int64_t seconds);

} // namespace lumivane::insights

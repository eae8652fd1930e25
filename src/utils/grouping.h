#pragma once

// Joins consecutive sessions of one application into the sessions a user recognises:
// the daemon starts a new row at every title change, and a short visit elsewhere
// should not split a run.

#include <vector>

#include "models/dashboard.h"

namespace lumivane {

inline constexpr double kMergeGapSeconds = 60.0;

// A new list, oldest first (newest first when `descending`). Sessions of the same
// application join a group while they start at most `max_gap_seconds` after the latest
// end seen in the group. A group of several members has an empty title, the first
// member's start, the group's latest end and the sum of the members' durations.
std::vector<TimelineSession> merge_consecutive_sessions(const std::vector<TimelineSession>& sessions,
                                                        bool descending = false,
                                                        double max_gap_seconds = kMergeGapSeconds);

} // namespace lumivane

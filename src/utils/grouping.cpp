#include "utils/grouping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumivane {
namespace {

struct Group {
    std::vector<const TimelineSession*> members;
    DateTime latest_end;
};

TimelineSession merge_group(const Group& group) {
    const TimelineSession& first = *group.members.front();
    if (group.members.size() == 1) {
        return first;
    }
    std::int64_t total = 0;
    for (const TimelineSession* s : group.members) {
        total += s->duration_seconds;
    }
    // Gaps between members are not counted, so the sum can be shorter than the span.
    return TimelineSession{first.app_name, "", first.start_time, group.latest_end, total};
}

} // namespace

std::vector<TimelineSession> merge_consecutive_sessions(const std::vector<TimelineSession>& sessions, bool descending,
                                                        double max_gap_seconds) {
    std::vector<TimelineSession> merged;
    if (sessions.empty()) {
        return merged;
    }
    std::vector<const TimelineSession*> ordered;
    ordered.reserve(sessions.size());
    for (const TimelineSession& s : sessions) {
        ordered.push_back(&s);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TimelineSession* a, const TimelineSession* b) { return a->start_time < b->start_time; });

    const auto max_gap_micros = static_cast<std::int64_t>(std::llround(max_gap_seconds * DateTime::kMicrosPerSecond));
    Group group{{ordered.front()}, ordered.front()->end_time};
    for (auto it = ordered.begin() + 1; it != ordered.end(); ++it) {
        const TimelineSession& s = **it;
        // Measured from the latest end in the group, not its last member's: an
        // overlapping row may end before an earlier one does.
        const std::int64_t gap = s.start_time.utc_micros() - group.latest_end.utc_micros();
        if (s.app_name == group.members.front()->app_name && gap <= max_gap_micros) {
            group.members.push_back(&s);
            group.latest_end = std::max(group.latest_end, s.end_time);
        } else {
            merged.push_back(merge_group(group));
            group = Group{{&s}, s.end_time};
        }
    }
    merged.push_back(merge_group(group));
    if (descending) {
        std::reverse(merged.begin(), merged.end());
    }
    return merged;
}

} // namespace lumivane

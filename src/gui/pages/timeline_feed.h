#pragma once

// What the Timeline page decides before it touches a widget: the texts of its hour headers
// and time ranges, how its sessions fall into hours, what counts as a change of the feed's
// structure, the summary chips' figures and the paging rules.

#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/dashboard.h"
#include "utils/time.h"

namespace lumivane::timeline {

// How many sessions the feed shows at first, and how many more each "Show More" adds.
inline constexpr int kPageSize = 50;
// The back-to-top button shows once the feed is scrolled further than this.
inline constexpr int kBackToTopThreshold = 250;
// Longer titles keep their first kTitleKeptChars characters and an ellipsis.
inline constexpr std::size_t kTitleMaxChars = 60;
inline constexpr std::size_t kTitleKeptChars = 57;

// "12 AM", "9 AM", "12 PM", "2 PM" for a local hour 0 to 23. The markers are English
// whatever the locale, like every text of the page.
std::string hour_label(int hour_24);
// The instant in the local time zone on the 12-hour clock: "3:42 PM", "12:05 AM".
std::string format_time_12h(const DateTime& instant);
// "2:05 PM → 2:48 PM".
std::string time_range_text(const DateTime& start, const DateTime& end);
// The title as a card shows it: whole up to kTitleMaxChars characters (code points), else
// cut with "…".
std::string shorten_title(std::string_view title);

// What the feed shows of one session, apart from its duration and end.
struct SessionKey {
    std::string app_name;
    std::string window_title;
    DateTime start_time;

    friend bool operator==(const SessionKey& a, const SessionKey& b) {
        return a.start_time == b.start_time && a.app_name == b.app_name && a.window_title == b.window_title;
    }
};
SessionKey session_key(const TimelineSession& session);

struct SessionKeyHash {
    std::size_t operator()(const SessionKey& key) const;
};

// The shown sessions' keys in display order and the page size: while it stays equal, a
// reload only moves the newest row's duration and end.
struct StructureSignature {
    std::vector<SessionKey> sessions;
    int limit = kPageSize;

    friend bool operator==(const StructureSignature&, const StructureSignature&) = default;
};
StructureSignature structure_signature(std::span<const TimelineSession> shown, int limit);

// The sessions of one local clock hour. `hour_start` is the real instant the hour began,
// so the hour that a change back from daylight-saving time repeats makes two groups with
// the same label instead of one group mixing sessions an hour apart.
struct HourGroup {
    DateTime hour_start;
    int hour = 0;                     // 0 to 23, local
    std::vector<std::size_t> members; // indexes into the shown list, latest start first
};
// Latest hour first; within an hour latest start first, equal starts in list order.
std::vector<HourGroup> group_by_hour(std::span<const TimelineSession> shown);

// The feed top to bottom: each hour's header, then its rows. Only the last row of the
// whole feed has no rail below its dot.
struct FeedItem {
    enum class Kind { Header, Row };
    Kind kind = Kind::Header;
    DateTime hour_start;     // a header's hour
    int hour = 0;            // a header's local hour, 0 to 23
    std::size_t session = 0; // a row's index into the shown list
    bool is_last = false;    // a row's
};
std::vector<FeedItem> feed_items(std::span<const TimelineSession> shown);

// The chips' figures over all of today's sessions as the page presents them.
struct Summary {
    std::size_t sessions = 0;
    std::optional<std::int64_t> longest_seconds;
    // The application with the most summed time; on a tie the one the list names first.
    std::optional<std::string> most_used_app;
};
Summary summarize(std::span<const TimelineSession> sessions);

// Paging: the first `limit` sessions are shown, "Show More" while there are more.
inline std::size_t shown_count(std::size_t total, int limit) {
    return limit <= 0 ? 0 : std::min(total, static_cast<std::size_t>(limit));
}
inline bool has_more(std::size_t total, int limit) {
    return total > shown_count(total, limit);
}

inline bool back_to_top_visible(int scroll_value) {
    return scroll_value > kBackToTopThreshold;
}
// 76 × 32, 24 px from the page's right and bottom edges.
QRect back_to_top_geometry(const QSize& page);

} // namespace lumivane::timeline

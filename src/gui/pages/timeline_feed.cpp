#include "gui/pages/timeline_feed.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "utils/local_time.h"
#include "utils/unicode.h"

namespace lumivane::timeline {
namespace {

constexpr std::int64_t kMicrosPerHour = 3600 * DateTime::kMicrosPerSecond;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int twelve_hour(int hour_24) {
    const int h = hour_24 % 12;
    return h == 0 ? 12 : h;
}

const char* marker(int hour_24) {
    return hour_24 < 12 ? "AM" : "PM";
}

} // namespace

std::string hour_label(int hour_24) {
    return std::to_string(twelve_hour(hour_24)) + ' ' + marker(hour_24);
}

std::string format_time_12h(const DateTime& instant) {
    const CivilTime local = to_local(instant).civil();
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", twelve_hour(local.hour), local.minute, marker(local.hour));
    return text;
}

std::string time_range_text(const DateTime& start, const DateTime& end) {
    return format_time_12h(start) + " \u2192 " + format_time_12h(end);
}

std::string shorten_title(std::string_view title) {
    const std::u32string chars = unicode::decode(title);
    if (chars.size() <= kTitleMaxChars) {
        return std::string(title);
    }
    return unicode::encode(std::u32string_view(chars).substr(0, kTitleKeptChars)) + "\u2026";
}

SessionKey session_key(const TimelineSession& session) {
    return SessionKey{session.app_name, session.window_title, session.start_time};
}

std::size_t SessionKeyHash::operator()(const SessionKey& key) const {
    std::size_t h = std::hash<std::string>()(key.app_name);
    h = h * 31 + std::hash<std::string>()(key.window_title);
    return h * 31 + std::hash<std::int64_t>()(key.start_time.utc_micros());
}

StructureSignature structure_signature(std::span<const TimelineSession> shown, int limit) {
    StructureSignature sig;
    sig.limit = limit;
    sig.sessions.reserve(shown.size());
    for (const TimelineSession& s : shown) {
        sig.sessions.push_back(session_key(s));
    }
    return sig;
}

std::vector<HourGroup> group_by_hour(std::span<const TimelineSession> shown) {
    struct Placed {
        std::int64_t hour_start; // UTC microseconds of the local hour's beginning
        int hour;
        std::size_t index;
    };
    std::vector<Placed> placed;
    placed.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const DateTime start = shown[i].start_time;
        const std::int64_t offset = static_cast<std::int64_t>(local_offset_at(start)) * DateTime::kMicrosPerSecond;
        const std::int64_t local_hours = floor_div(start.utc_micros() + offset, kMicrosPerHour);
        const int hour = static_cast<int>(((local_hours % 24) + 24) % 24);
        placed.push_back(Placed{local_hours * kMicrosPerHour - offset, hour, i});
    }
    std::stable_sort(placed.begin(), placed.end(), [&shown](const Placed& a, const Placed& b) {
        if (a.hour_start != b.hour_start) {
            return a.hour_start > b.hour_start;
        }
        return shown[a.index].start_time > shown[b.index].start_time;
    });

    std::vector<HourGroup> groups;
    for (const Placed& p : placed) {
        if (groups.empty() || groups.back().hour_start.utc_micros() != p.hour_start) {
            groups.push_back(HourGroup{DateTime::from_utc_micros(p.hour_start), p.hour, {}});
        }
        groups.back().members.push_back(p.index);
    }
    return groups;
}

std::vector<FeedItem> feed_items(std::span<const TimelineSession> shown) {
    std::vector<FeedItem> items;
    const std::vector<HourGroup> groups = group_by_hour(shown);
    items.reserve(groups.size() + shown.size());
    for (const HourGroup& group : groups) {
        items.push_back(FeedItem{FeedItem::Kind::Header, group.hour_start, group.hour, 0, false});
        for (std::size_t index : group.members) {
            items.push_back(FeedItem{FeedItem::Kind::Row, group.hour_start, group.hour, index, false});
        }
    }
    if (!items.empty()) {
        items.back().is_last = true;
    }
    return items;
}

Summary summarize(std::span<const TimelineSession> sessions) {
    Summary summary;
    summary.sessions = sessions.size();
    // Applications in the order the list first names them, with their summed time.
    std::vector<std::pair<std::string_view, std::int64_t>> totals;
    std::unordered_map<std::string_view, std::size_t> slot;
    for (const TimelineSession& s : sessions) {
        summary.longest_seconds = std::max(summary.longest_seconds.value_or(s.duration_seconds), s.duration_seconds);
        const auto [it, added] = slot.try_emplace(s.app_name, totals.size());
        if (added) {
            totals.emplace_back(s.app_name, s.duration_seconds);
        } else {
            totals[it->second].second += s.duration_seconds;
        }
    }
    const auto* best = totals.empty() ? nullptr : &totals.front();
    for (const auto& t : totals) {
        if (t.second > best->second) {
            best = &t;
        }
    }
    if (best != nullptr) {
        summary.most_used_app = std::string(best->first);
    }
    return summary;
}

QRect back_to_top_geometry(const QSize& page) {
    return QRect(page.width() - 100, page.height() - 56, 76, 32);
}

} // namespace lumivane::timeline

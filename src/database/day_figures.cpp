#include "database/day_figures.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace lumivane::dashboard_detail {
namespace {

// merge_consecutive_sessions' default gap.
constexpr std::int64_t kMergeGapMicros = 60 * kMicrosPerSecond;

struct Stretch {
    std::int64_t start = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::min(); // none yet
    bool empty() const { return end == std::numeric_limits<std::int64_t>::min(); }
};

} // namespace

struct DayBuilder::OpenDay {
    struct Clip {
        std::int64_t start;
        std::int64_t end;
        std::uint32_t slot; // index into apps
    };
    std::int64_t index = 0;
    std::vector<Clip> clips;
    std::vector<std::uint32_t> slot_by_app; // app_id -> slot + 1, 0 when not seen yet
    std::vector<AppDay> apps;
    std::int64_t rows = 0;
    std::int64_t rows_started = 0;
    bool settled = true;
};

DayBuilder::DayBuilder(std::int64_t first_start, std::int64_t count)
    : m_first_start(first_start), m_count(std::max<std::int64_t>(count, 0)), m_done(static_cast<std::size_t>(m_count)) {
}

DayBuilder::~DayBuilder() = default;

void DayBuilder::add(const ParsedRow& row) {
    ++m_rows_read;
    // A storage-form start places every later row at most a second earlier, so a day that
    // ended a whole day before it can take no more rows (a day's margin also covers the
    // other forms' offsets).
    if (row.storage_form) {
        close_days_before(floor_div(row.start - m_first_start, kMicrosPerDay) - 1);
    }
    const std::int64_t first = std::max<std::int64_t>(floor_div(row.start - m_first_start, kMicrosPerDay), 0);
    const std::int64_t last = std::min(floor_div(row.end - 1 - m_first_start, kMicrosPerDay), m_count - 1);
    for (std::int64_t i = first; i < std::min(m_closed, last + 1); ++i) {
        // A row out of text order (only a time stamp in another form) for a day already done:
        // that day is not counted as settled, so it is never kept.
        auto& done = m_done[static_cast<std::size_t>(i)];
        if (!done) {
            done = std::make_shared<DayFigures>();
            done->start = m_first_start + i * kMicrosPerDay;
        }
        done->settled = false;
    }
    for (std::int64_t i = std::max(first, m_closed); i <= last; ++i) {
        auto it = std::find_if(m_open.begin(), m_open.end(), [i](const auto& d) { return d->index == i; });
        if (it == m_open.end()) {
            m_open.push_back(std::make_unique<OpenDay>());
            m_open.back()->index = i;
            it = m_open.end() - 1;
        }
        OpenDay& day = **it;
        const std::int64_t day_start = m_first_start + i * kMicrosPerDay;
        const std::int64_t day_end = day_start + kMicrosPerDay;
        if (row.app_id >= day.slot_by_app.size()) {
            day.slot_by_app.resize(row.app_id + 1, 0);
        }
        std::uint32_t& slot = day.slot_by_app[row.app_id];
        if (slot == 0) {
            day.apps.push_back(AppDay{row.app_id, row.display_name, 0, 0, 0, 0});
            slot = static_cast<std::uint32_t>(day.apps.size());
        }
        const std::int64_t clip_start = std::max(row.start, day_start);
        const std::int64_t clip_end = std::min(row.end, day_end);
        day.clips.push_back(OpenDay::Clip{clip_start, clip_end, slot - 1});
        AppDay& app = day.apps[slot - 1];
        const bool started = row.start >= day_start;
        ++day.rows;
        ++app.rows;
        day.rows_started += started ? 1 : 0;
        app.rows_started += started ? 1 : 0;
        app.latest_end = std::max(app.latest_end, clip_end);
        day.settled = day.settled && row.settled && row.storage_form;
    }
}

// Days before `index` get their figures from their clips: one walk in start order gives
// the union, its hours, each application's union and the merged sessions.
void DayBuilder::close_days_before(std::int64_t index) {
    if (index <= m_closed) {
        return;
    }
    m_closed = std::min(index, m_count);
    for (auto it = m_open.begin(); it != m_open.end();) {
        OpenDay& day = **it;
        if (day.index >= m_closed) {
            ++it;
            continue;
        }
        auto figures = std::make_shared<DayFigures>();
        figures->start = m_first_start + day.index * kMicrosPerDay;
        figures->rows = day.rows;
        figures->rows_started = day.rows_started;
        figures->settled = day.settled;

        // Rows come in text order, which is start order but for fractions within a second.
        const auto by_start = [](const OpenDay::Clip& a, const OpenDay::Clip& b) { return a.start < b.start; };
        if (!std::is_sorted(day.clips.begin(), day.clips.end(), by_start)) {
            std::stable_sort(day.clips.begin(), day.clips.end(), by_start);
        }

        const std::int64_t day_start = figures->start;
        const auto add_stretch = [&](const Stretch& s) {
            figures->micros += s.end - s.start;
            const std::int64_t first_hour = (s.start - day_start) / kMicrosPerHour;
            const std::int64_t last_hour = (s.end - 1 - day_start) / kMicrosPerHour;
            for (std::int64_t h = first_hour; h <= last_hour; ++h) {
                const std::int64_t hour_start = day_start + h * kMicrosPerHour;
                figures->hour_micros[static_cast<std::size_t>(h)] +=
                    std::min(s.end, hour_start + kMicrosPerHour) - std::max(s.start, hour_start);
            }
        };
        Stretch all;
        std::vector<Stretch> per_app(day.apps.size());
        std::int64_t groups = 0;
        std::uint32_t group_slot = 0;
        std::int64_t group_end = 0;
        for (const OpenDay::Clip& c : day.clips) {
            if (!all.empty() && c.start <= all.end) {
                all.end = std::max(all.end, c.end);
            } else {
                if (!all.empty()) {
                    add_stretch(all);
                }
                all = Stretch{c.start, c.end};
            }
            Stretch& mine = per_app[c.slot];
            if (!mine.empty() && c.start <= mine.end) {
                mine.end = std::max(mine.end, c.end);
            } else {
                if (!mine.empty()) {
                    day.apps[c.slot].micros += mine.end - mine.start;
                }
                mine = Stretch{c.start, c.end};
            }
            // The grouping of merge_consecutive_sessions: sessions of a whole second or more,
            // joined while of the group's application and at most 60 s after its latest end.
            if (c.end - c.start >= kMicrosPerSecond) {
                if (groups > 0 && c.slot == group_slot && c.start - group_end <= kMergeGapMicros) {
                    group_end = std::max(group_end, c.end);
                } else {
                    ++groups;
                    group_slot = c.slot;
                    group_end = c.end;
                }
            }
        }
        if (!all.empty()) {
            add_stretch(all);
        }
        for (std::size_t i = 0; i < per_app.size(); ++i) {
            if (!per_app[i].empty()) {
                day.apps[i].micros += per_app[i].end - per_app[i].start;
            }
        }
        figures->merged_sessions = groups;
        figures->apps = std::move(day.apps);
        m_done[static_cast<std::size_t>(day.index)] = std::move(figures);
        it = m_open.erase(it);
    }
}

std::vector<DayPtr> DayBuilder::finish() {
    close_days_before(m_count);
    return {std::make_move_iterator(m_done.begin()), std::make_move_iterator(m_done.end())};
}

const DayFigures& or_empty(const DayPtr& day) {
    static const DayFigures empty;
    return day ? *day : empty;
}

std::int64_t rows_over(const std::vector<DayPtr>& days) {
    std::int64_t rows = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DayFigures& day = or_empty(days[i]);
        rows += i == 0 ? day.rows : day.rows_started;
    }
    return rows;
}

std::vector<AppRange> apps_over(const std::vector<DayPtr>& days) {
    std::vector<AppRange> out;
    std::vector<std::uint32_t> slot_by_app; // app_id -> slot + 1
    for (std::size_t i = 0; i < days.size(); ++i) {
        for (const AppDay& app : or_empty(days[i]).apps) {
            if (app.app_id >= slot_by_app.size()) {
                slot_by_app.resize(app.app_id + 1, 0);
            }
            std::uint32_t& slot = slot_by_app[app.app_id];
            if (slot == 0) {
                out.push_back(AppRange{app.name, 0, 0, 0, app.latest_end});
                slot = static_cast<std::uint32_t>(out.size());
            }
            AppRange& range = out[slot - 1];
            range.micros += app.micros;
            range.day_seconds += whole_seconds(app.micros);
            range.rows += i == 0 ? app.rows : app.rows_started;
            range.latest_end = std::max(range.latest_end, app.latest_end);
        }
    }
    return out;
}

} // namespace lumivane::dashboard_detail

#pragma once

// Shared by the files that implement DashboardRepository's operations
// (database/dashboard*.cpp); not for pages. Everything here works on plain epoch
// seconds: date-time values are made only for the records handed out.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/sqlite_db.h"
#include "models/dashboard.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {
class SettingsManager;
}

namespace lumivane::dashboard_detail {

// An application with less than this many whole seconds in a period is left out of
// every application list.
inline constexpr std::int64_t MIN_MEANINGFUL_APP_SECONDS = 1;

// The live application is shown only while its last heartbeat is at most this old.
inline constexpr std::int64_t ACTIVE_FRESHNESS_SECONDS = 20;

// Busy time-outs of the per-call connections, in milliseconds.
inline constexpr int INDEX_BUSY_TIMEOUT_MS = 1000;
inline constexpr int ACTIVE_BUSY_TIMEOUT_MS = 1000;
inline constexpr int READ_BUSY_TIMEOUT_MS = 2000;
inline constexpr int RESET_BUSY_TIMEOUT_MS = 5000;

// Hash for maps keyed by text that are searched with string views.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <typename Value> using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// A stretch of time in epoch seconds, end after start.
struct Interval {
    double start;
    double end;
};

// One stored row as the range query gives it. Null columns read as empty text.
struct StoredRow {
    std::string_view app_name;
    std::string_view window_title;
    std::string_view start_time;
    std::string_view end_time;
    std::string_view last_heartbeat_time;
};

// One row after the reader: display name, stored title and its times in epoch seconds.
// The two texts point into the naming table of the RowReader that made the row and live
// as long as that reader (or a later reader sharing the table). `app_id` numbers the
// display names of that table from 0, for lookups without hashing.
struct ParsedRow {
    std::string_view app_name;
    std::string_view window_title;
    double start;
    double end;
    std::uint32_t app_id = 0;
};

// A stored time stamp in microseconds since the epoch; nullopt when unreadable.
// The storage form is read directly; any other ISO-8601 text goes through parse_timestamp.
std::optional<std::int64_t> read_timestamp_micros(std::string_view text);

// The row reader. Drops rows without a readable start, with an end not after the start,
// or of an excluded application; an unreadable end counts as `now`. An open row ends at
// `now` while its last heartbeat is fresh, else at that heartbeat (a daemon that died
// leaves its row open, and counting it to now would add hours to every figure).
//
// Display names and exclusion answers are remembered per (application, title) in a
// naming table. The repository keeps one table across calls (DashboardRepository::
// row_reader), since naming every title afresh would cost more than reading the rows;
// a table serves only while the exclusion list is the one it was made with.
struct NamingTable;

class RowReader {
public:
    // A reader with a naming table of its own.
    RowReader(SettingsManager& settings, const DateTime& now);
    // A reader on a shared table; `table` is replaced by a fresh one when the exclusion
    // list has changed since it was made, or when it has grown too large.
    RowReader(SettingsManager& settings, const DateTime& now, std::shared_ptr<NamingTable>& table);

    std::optional<ParsedRow> read(const StoredRow& row);

    const DateTime& now() const { return m_now; }
    double now_epoch() const { return m_now_epoch; }
    // Display names by app_id.
    std::string_view app_name(std::uint32_t app_id) const;

private:
    SettingsManager& m_settings;
    DateTime m_now;
    std::int64_t m_now_micros;
    double m_now_epoch;
    std::shared_ptr<NamingTable> m_table;
    std::string m_key; // reused lookup buffer
};

enum class RowOrder { Ascending, Descending };

// The range query: every row that overlaps [from, to) (an open row up to `now`), read by
// `reader` and tested again against the exact bounds, ordered by start. The bounds are
// compared with the stored text as text, so the query is only a coarse superset; its cost
// follows the rows near the range, not the whole history. Throws sqlite::Error.
std::vector<ParsedRow> query_range(sqlite::Connection& db, const DateTime& from, const DateTime& to, RowOrder order,
                                   RowReader& reader);

// Length of the union of `intervals` in whole seconds, truncated once at the end.
// Touching intervals are joined.
std::int64_t _merge_float_intervals(std::vector<Interval> intervals);

// The part of [start, end) inside [lo, hi), when not empty.
inline std::optional<Interval> clip(double start, double end, double lo, double hi) {
    const double s = start > lo ? start : lo;
    const double e = end < hi ? end : hi;
    if (e > s) {
        return Interval{s, e};
    }
    return std::nullopt;
}

inline bool overlaps(const ParsedRow& row, double lo, double hi) {
    return row.end > lo && row.start < hi;
}

// Intervals gathered per display name, in the order in which names first appear.
class IntervalsByApp {
public:
    void add(std::string_view app_name, const Interval& interval);
    // The same, found by the row's app_id (rows of one reader only).
    void add(const ParsedRow& row, const Interval& interval);
    // (name, union seconds) per name, in first-appearance order.
    std::vector<AppUsageSummary> totals() const;

private:
    std::size_t slot(std::string_view app_name);

    TextMap<std::size_t> m_index;
    std::vector<std::size_t> m_by_id; // app_id -> slot + 1, 0 when not seen yet
    std::vector<std::pair<std::string, std::vector<Interval>>> m_apps;
};

// Longest first, ties by lower-cased name, then by the given order; entries under
// MIN_MEANINGFUL_APP_SECONDS left out.
std::vector<AppUsageSummary> rank_app_usage(std::vector<AppUsageSummary> totals);

// `value` correctly rounded to `decimals` places (half-way cases by the exact binary
// value, as decimal rounding of a double must), independent of the locale.
double round_to(double value, int decimals);

// strftime "%a\n%d" with fixed English names.
std::string weekday_day_label(const Date& day);

// ---- Helpers of the timeline, statistics, insights, reports and resets ----
// The local date of `local_now` in its own offset.
Date local_date(const DateTime& local_now);

// One session per row, clipped to [from, to), with its clip's whole seconds; rows with
// less than one whole second inside are left out. The order of `rows` is kept.
std::vector<TimelineSession> clip_sessions(const std::vector<ParsedRow>& rows, const DateTime& from,
                                           const DateTime& to);

// Entries of at least MIN_MEANINGFUL_APP_SECONDS, longest first; ties keep their order.
std::vector<AppUsageSummary> longest_first(std::vector<AppUsageSummary> totals);

// Seconds per category of _get_app_category, categories with time only, largest first
// (ties in the order Development, Browsers, Communication, Music, System, Utilities,
// Other); each percent is of `percent_of`, truncated (0 when `percent_of` is not above 0).
std::vector<CategoryShare> category_breakdown(const std::vector<AppUsageSummary>& per_app, std::int64_t percent_of);
// ---- end ----

} // namespace lumivane::dashboard_detail

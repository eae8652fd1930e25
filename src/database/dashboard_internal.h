#pragma once

// Shared by the files that implement DashboardRepository's operations
// (database/dashboard*.cpp, database/day_figures.cpp, database/kept_days.cpp); not for
// pages. Everything here works on instants in whole microseconds since the epoch, so that
// unions, clips and sums are exact and a range's figures are exactly the sum of its days';
// date-time values are made only for the records handed out.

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
#include "utils/settings.h"
#include "utils/time.h"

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

inline constexpr std::int64_t kMicrosPerSecond = DateTime::kMicrosPerSecond;
inline constexpr std::int64_t kMicrosPerHour = 3600 * kMicrosPerSecond;
inline constexpr std::int64_t kMicrosPerDay = DateTime::kMicrosPerDay;

// The repository's reads, each with a read status of its own (see note_status).
enum class Operation : int {
    Snapshot,
    ActiveApp,
    Timeline,
    AppDetails,
    Insights,
    Reports,
    DatabaseStats,
    DetectedApps,
};
inline constexpr std::size_t kOperations = 8;

// Hash for maps keyed by text that are searched with string views.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <typename Value> using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// A stretch of time in epoch seconds, end after start (the interval of the union below).
struct Interval {
    double start;
    double end;
};

// One stored row as the range query gives it. Null columns read as empty text; the last
// heartbeat is read only for a row without an end, the one row whose end it decides.
struct StoredRow {
    std::string_view app_name;
    std::string_view window_title;
    std::string_view start_time;
    std::string_view end_time;
    std::string_view last_heartbeat_time;
};

// One row after the reader: display name, stored title and its times in microseconds
// since the epoch. The two texts point into the naming table that named the row and live
// as long as it. `app_id` numbers the display names of that table from 0.
struct ParsedRow {
    std::string_view app_name;
    const std::string* display_name; // the same text, as the table holds it
    std::string_view window_title;
    std::int64_t start;
    std::int64_t end;
    std::uint32_t app_id = 0;
    // Its end is stored and readable in the storage form, so it no longer moves with the
    // current time.
    bool settled = true;
    // Its start is in the storage form, so the query's text order places it to within a second.
    bool storage_form = true;
};

// A stored time stamp in microseconds since the epoch; nullopt when unreadable.
// The storage form is read directly; any other ISO-8601 text goes through parse_timestamp.
std::optional<std::int64_t> read_timestamp_micros(std::string_view text);
// The same for the storage form alone ("YYYY-MM-DDTHH:MM:SS[.ffffff]Z"), whose text order is
// its time order to within a second; nullopt for any other text.
std::optional<std::int64_t> read_storage_micros(std::string_view text);

// The longest stored duration in whole seconds, rounded up (0 when none is stored), or nothing
// when it is negative or longer than any calendar, so that no bound can rest on it. Throws
// sqlite::Error.
std::optional<std::int64_t> longest_stored_duration(sqlite::Connection& db);

// Display names and exclusion answers per (application, title), made once: naming every
// title afresh would cost more than reading the rows. A table serves one exclusion list.
class NamingTable {
public:
    struct Naming {
        bool excluded;
        const std::string* display_name; // in the table; null when excluded
        std::uint32_t app_id;
    };

    NamingTable() = default;
    NamingTable(const NamingTable&) = delete;
    NamingTable& operator=(const NamingTable&) = delete;

    // The naming of this identifier and title, made with `settings` when new; `stored_title`
    // is set to the table's copy of the title, valid as long as the table.
    const Naming& name(SettingsManager& settings, std::string_view app, std::string_view title,
                       std::string_view& stored_title);
    std::size_t size() const { return m_count; }

private:
    // Every row is looked up here, so the table is laid out for few memory accesses: open
    // addressing over (hash, entry) slots, and each entry followed by its two texts in one
    // block of an arena.
    struct Entry {
        std::size_t hash;
        std::uint32_t app_length;
        std::uint32_t title_length;
        Naming naming;
        const char* text() const { return reinterpret_cast<const char*>(this + 1); }
    };
    struct Slot {
        std::size_t hash = 0;
        Entry* entry = nullptr;
    };
    // What every title of one application shares: whether the title can change its display
    // name, that name when it cannot, and its exclusion answer with no title.
    struct AppNaming {
        bool title_matters;
        bool excluded_alone;
        const std::string* display_name;
        std::uint32_t app_id;
    };
    Naming make(SettingsManager& settings, std::string_view app, std::string_view title);
    const std::string* intern(std::string name, std::uint32_t& app_id);
    Entry* add(std::size_t hash, std::string_view app, std::string_view title, const Naming& naming);
    void grow();

    std::vector<Slot> m_slots; // a power of two long, at most half full
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::size_t m_block_left = 0;
    std::byte* m_block_next = nullptr;
    std::size_t m_count = 0;
    TextMap<std::uint32_t> m_ids; // display name -> app_id, numbered in order of appearance
    TextMap<AppNaming> m_apps;    // by stored application identifier
};

// The row reader. Drops rows without a readable start, with an end not after the start,
// or of an excluded application; an unreadable end counts as `now`. An open row ends at
// `now` while its last heartbeat is fresh, else at that heartbeat (a daemon that died
// leaves its row open, and counting it to now would add hours to every figure).
class RowReader {
public:
    RowReader(SettingsManager& settings, const DateTime& now, NamingTable& table);

    std::optional<ParsedRow> read(const StoredRow& row);

    const DateTime& now() const { return m_now; }
    std::int64_t now_micros() const { return m_now_micros; }

private:
    SettingsManager& m_settings;
    DateTime m_now;
    std::int64_t m_now_micros;
    NamingTable& m_table;
};

// The range query: the rows that overlap [from, to) in microseconds (an open row up to
// now), read by `reader` and tested again against the exact bounds, by ascending start. The
// bounds are compared with the stored text as text, so the query is only a coarse
// superset; its cost follows the rows near the range, not the whole history. The rows whose
// stored duration does not bound them come from `unbounded`, by their times.
class UnboundedRows; // database/unbounded_rows.h
class RangeQuery {
public:
    // Throws sqlite::Error.
    RangeQuery(sqlite::Connection& db, std::int64_t from, std::int64_t to, RowReader& reader,
               const UnboundedRows& unbounded);
    // The next row, or null after the last. Throws sqlite::Error.
    const ParsedRow* next();

private:
    // The next row of the two statements into `row`, or false after the last.
    bool next_bounded(ParsedRow& row);

    sqlite::Statement m_near;  // rows that start at most the longest stored duration before `from`
    sqlite::Statement m_early; // open rows that start earlier
    bool m_near_ready = false, m_near_done = false;
    bool m_early_ready = false, m_early_done = false;
    RowReader& m_reader;
    const UnboundedRows& m_unbounded;
    std::int64_t m_from;
    std::int64_t m_to;
    std::vector<ParsedRow> m_apart; // the unbounded rows that overlap, by start
    std::size_t m_apart_next = 0;
    ParsedRow m_pending{}; // the next row of the statements, while unbounded ones come first
    bool m_pending_ready = false;
    bool m_bounded_done = false;
    ParsedRow m_row{};
};

// Length of the union of `intervals` in whole seconds, truncated once at the end.
// Touching intervals are joined.
std::int64_t merge_float_intervals(std::vector<Interval> intervals);

// a / b rounded towards minus infinity.
inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Whole seconds of a length in microseconds, truncated.
inline std::int64_t whole_seconds(std::int64_t micros) {
    return micros / kMicrosPerSecond;
}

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

// Every row of `rows` clipped to [from, to) as a session with its clip's whole seconds,
// the clips of at least one second only; in the rows' order, or newest first. `expected`
// is the number of sessions the last such read gave, and is set to this read's. Throws
// sqlite::Error.
class RowScan; // database/kept_days.h
std::vector<TimelineSession> clipped_sessions(RowScan& rows, std::int64_t from, std::int64_t to, bool newest_first,
                                              std::size_t& expected);

// Entries of at least MIN_MEANINGFUL_APP_SECONDS, longest first; ties keep their order.
std::vector<AppUsageSummary> longest_first(std::vector<AppUsageSummary> totals);

// Seconds per category of get_app_category, categories with time only, largest first
// (ties in the order Development, Browsers, Communication, Music, System, Utilities,
// Other); each percent is of `percent_of`, truncated (0 when `percent_of` is not above 0).
std::vector<CategoryShare> category_breakdown(const std::vector<AppUsageSummary>& per_app, std::int64_t percent_of);
// ---- end ----

} // namespace lumivane::dashboard_detail

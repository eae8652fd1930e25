#pragma once

// DashboardRepository: the dashboard's only access to the session database. Every
// call opens a short connection of its own and closes it before returning; the
// repository only reads, apart from the read indexes it makes when it is built and
// the resets. A missing or unreadable database gives each operation's empty result, with
// a read status that says why (ReadResult; the snapshot carries it as its own fields).
//
// The operations are spread over several files: dashboard.cpp holds the frame, the
// day snapshot and the live application; the timeline, statistics, insights, reports
// and resets live in database/dashboard_*.cpp. Those files share the row reader, the
// range query and the interval helpers through database/dashboard_internal.h, the
// figures of whole days (kept across calls for past days) through database/kept_days.h,
// and the connection and cache helpers below as members of this class.
//
// A repository may be called from several threads at once (a page may compute its long
// figures on a worker while the interface thread reloads another): the state its calls
// share (query cache, kept days, display names) is guarded by a lock that no call holds
// for more than a chunk of a few thousand rows.

#include <any>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/sqlite_db.h"
#include "models/dashboard.h"
#include "models/read_status.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {

class SettingsManager;
namespace dashboard_detail {
struct RepositoryState;
enum class Operation : int;
} // namespace dashboard_detail

// "Browsers", "Development", "Music", "Communication", "System", "Utilities" or "Other",
// by an ordered keyword table matched as substrings of the lower-cased display name.
std::string get_app_category(std::string_view name);

class DashboardRepository {
public:
    // A leading "~" in the path is the home folder. `settings` answers the exclusion test;
    // `clock` gives "now" (and the cache's wall-clock time).
    DashboardRepository(const std::filesystem::path& database_path, SettingsManager& settings, Clock clock);
    ~DashboardRepository();
    DashboardRepository(const DashboardRepository&) = delete;
    DashboardRepository& operator=(const DashboardRepository&) = delete;

    const std::filesystem::path& database_path() const { return m_database_path; }

    // The snapshot of the local day `target_date`, or of today. Never fails: a missing or
    // unreadable database gives the empty snapshot with a status text.
    DashboardSnapshot load_snapshot(std::optional<Date> target_date = std::nullopt);

    // The newest open row, while its heartbeat is fresh and it is not excluded.
    ReadResult<std::optional<ActiveAppStatus>> load_active_app();

    // ---- Timeline, statistics, insights, reports and resets (database/dashboard_*.cpp) ----
    // Today's stored sessions clipped to the local day, newest first; an open row ends now.
    ReadResult<std::vector<TimelineSession>> load_timeline_sessions();

    // One entry per application over today and the `days` - 1 days before (today alone for
    // 1 or less), longest first, then by lower-cased name.
    ReadResult<std::vector<AppDetailedStats>> load_app_details(int days = 1);

    // Today's insights on merged sessions; none when today has no whole second of use or
    // the database cannot be read.
    ReadResult<std::optional<InsightsData>> load_insights_data();

    // The local days from `start_date` to `end_date` when both are given (an end before
    // the start means the start day alone), else the last `days` days up to today.
    ReadResult<std::optional<ReportsData>> load_reports_data(int days = 7,
                                                             std::optional<Date> start_date = std::nullopt,
                                                             std::optional<Date> end_date = std::nullopt);

    // The figures of the Settings page's Data tab; the dates are UTC dates.
    struct DatabaseStats {
        std::int64_t size_bytes = 0;
        std::int64_t total_sessions = 0;
        std::optional<Date> earliest_date;
        std::optional<Date> latest_date;

        friend bool operator==(const DatabaseStats&, const DatabaseStats&) = default;
    };
    ReadResult<DatabaseStats> get_database_stats();

    // Every display name ever stored (excluded ones included, "Unknown" never), sorted
    // case-insensitively.
    ReadResult<std::vector<std::string>> get_all_detected_applications();

    // Whether a reset did everything it set out to do; `error` says what failed.
    struct ResetResult {
        bool succeeded = false;
        std::string error;
        // The display name of the open row that a reset of today kept since it began before
        // the bound: the daemon is still recording it, so its time after the bound stays.
        std::optional<std::string> kept_open_session;

        explicit operator bool() const { return succeeded; }
    };
    // Deletes every row and shrinks the file, and empties the rolling backup copy.
    ResetResult reset_all();
    // Deletes today's data: from local midnight, or from `start_of_day`. A closed row that
    // began before the bound and ends after it keeps its part before the bound; an open
    // row that began before it is the daemon's and stays whole (see kept_open_session).
    ResetResult reset_today();
    ResetResult reset_today(const DateTime& start_of_day);
    // ---- end ----

private:
    bool database_exists() const;
    // The status of one read of `operation`. A failure is logged as a warning unless some
    // operation's last read ended in that same failure, so a database that stays unreadable
    // is reported once, not at every refresh, also while other reads between succeed (the
    // live application every second); a successful read ends its operation's failure, and
    // a missing file every operation's.
    ReadStatus read_ok(dashboard_detail::Operation operation);
    ReadStatus read_missing(dashboard_detail::Operation operation);
    ReadStatus read_failed(dashboard_detail::Operation operation, const std::exception& error);
    ReadStatus note_status(dashboard_detail::Operation operation, ReadStatus status);
    // A new connection with its busy time-out. Throws sqlite::Error.
    sqlite::Connection connect(int busy_timeout_ms) const;
    SettingsManager& settings() const { return m_settings; }
    dashboard_detail::RepositoryState& state() const { return *m_state; }
    DateTime now() const { return m_clock(); }

    void ensure_indexes();

    // A copy of the cached result under `key`, or nothing (see QueryCache); the clock gives
    // the time.
    std::any get_query_cache(const std::string& key, double ttl = 3.0) const;
    void set_query_cache(const std::string& key, std::any data);
    template <typename T> std::optional<T> cached(const std::string& key, double ttl = 3.0) const {
        std::any entry = get_query_cache(key, ttl);
        if (T* hit = std::any_cast<T>(&entry)) {
            return std::move(*hit);
        }
        return std::nullopt;
    }
    // Empties the query cache and drops every kept day, here and in every other repository
    // of the process: stored rows were deleted or rewritten.
    void clear_query_cache();

    // Start and end of a local day at the UTC offset of `local_now`: midnight, and
    // exactly 24 hours later.
    static std::pair<DateTime, DateTime> local_day_bounds(const Date& local_day, const DateTime& local_now);
    static std::string to_sql_timestamp(const DateTime& value);

    // The newest open row (greatest start_time), as stored. Throws sqlite::Error.
    struct OpenRow {
        std::optional<std::string> app_name;
        std::optional<std::string> window_title;
        std::optional<std::string> start_time;
        std::optional<std::string> last_heartbeat_time;
    };
    static std::optional<OpenRow> query_open_row(sqlite::Connection& db);
    // The live application of that row at `now`: none when there is no row, its start is
    // unreadable, its heartbeat is stale or the application is excluded.
    std::optional<ActiveAppStatus> active_app_status(const std::optional<OpenRow>& active_row, const DateTime& now);

    std::filesystem::path m_database_path;
    SettingsManager& m_settings;
    Clock m_clock;
    std::unique_ptr<dashboard_detail::RepositoryState> m_state; // also holds the last read status
};

} // namespace lumivane

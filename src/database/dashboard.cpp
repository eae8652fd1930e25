// DashboardRepository's frame (construction, indexes, connections, cache, day bounds),
// the day snapshot and the live application.

#include "database/dashboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include "database/dashboard_internal.h"
#include "database/kept_days.h"
#include "database/read_statements.h"
#include "database/sqlite.h"
#include "utils/app_names.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr int kWeekDays = 7;
constexpr std::size_t kTopApps = 5;

// The read indexes. The first two are also the daemon's own; the duration index bounds the
// range query; the last holds the rows that the durations do not bound. The open row, which the
// live application asks for every second, comes through the daemon's single-open index.
std::array<std::string, 4> read_indexes() {
    return {std::string(schema::kCreateTimesIndex), std::string(schema::kCreateAppNameIndex),
            std::string(schema::kCreateDurationIndex), schema::create_unbounded_index()};
}
constexpr std::array<std::string_view, 4> kReadIndexNames = {
    "idx_app_sessions_times",
    "idx_app_sessions_app_name",
    "idx_app_sessions_duration",
    schema::kUnboundedIndex,
};

// What the file's indexes ask of ensure_indexes().
struct IndexWork {
    // Made by an earlier version, to be dropped.
    bool earlier_open = false;
    bool earlier_duration = false;
    bool earlier_no_duration = false;
    bool missing = false;
};

IndexWork index_work(sqlite::Connection& db) {
    IndexWork work;
    std::size_t found = 0;
    sqlite::Statement list = db.prepare("PRAGMA index_list(app_sessions)");
    while (list.step()) {
        // Columns: seq, name, unique, origin, partial.
        const std::string_view name = list.column_text_view(1);
        work.earlier_open |= name == schema::kEarlierOpenIndex;
        work.earlier_duration |= name == schema::kDurationIndex && list.column_int64(4) == 0;
        work.earlier_no_duration |= name == schema::kEarlierNoDurationIndex;
        found += static_cast<std::size_t>(std::count(kReadIndexNames.begin(), kReadIndexNames.end(), name));
    }
    work.missing = found < kReadIndexNames.size();
    return work;
}

double hours_rounded(std::int64_t seconds) {
    return round_to(static_cast<double>(seconds) / kSecondsPerHour, 2);
}

} // namespace

DashboardRepository::DashboardRepository(const std::filesystem::path& database_path, SettingsManager& settings,
                                         Clock clock)
    : m_database_path(expand_user(database_path)), m_settings(settings), m_clock(std::move(clock)),
      m_state(std::make_unique<RepositoryState>(m_database_path)) {
    ensure_indexes();
}

DashboardRepository::~DashboardRepository() = default;

bool DashboardRepository::database_exists() const {
    std::error_code ec;
    return std::filesystem::exists(m_database_path, ec);
}

sqlite::Connection DashboardRepository::connect(int busy_timeout_ms) const {
    // Never create the file: it exists (tested just before) or the call fails. The
    // connection lives within one call on one thread.
    sqlite::Connection db(m_database_path, sqlite::Connection::Mode::ReadWrite,
                          sqlite::Connection::Threading::SingleThread);
    db.busy_timeout(busy_timeout_ms);
    return db;
}

ReadStatus DashboardRepository::note_status(Operation operation, ReadStatus status) {
    std::scoped_lock lock(m_state->mutex);
    auto& last = m_state->last_status;
    if (!status.ok() && std::find(last.begin(), last.end(), status) == last.end()) {
        log_warning(status.message);
    }
    if (status.state == ReadState::DatabaseMissing) {
        last.fill(status); // no read can reach a file that is not there
    } else {
        if (status.ok()) {
            std::replace_if(
                last.begin(), last.end(), [](const ReadStatus& s) { return s.state == ReadState::DatabaseMissing; },
                status); // the file is there again
        }
        last[static_cast<std::size_t>(operation)] = status;
    }
    return status;
}

ReadStatus DashboardRepository::read_ok(Operation operation) {
    return note_status(operation, ReadStatus::read());
}

ReadStatus DashboardRepository::read_missing(Operation operation) {
    return note_status(operation, ReadStatus::missing(m_database_path.string()));
}

ReadStatus DashboardRepository::read_failed(Operation operation, const std::exception& error) {
    return note_status(operation, ReadStatus::could_not_read(error.what()));
}

void DashboardRepository::ensure_indexes() {
    if (!database_exists()) {
        return;
    }
    try {
        sqlite::Connection db = connect(INDEX_BUSY_TIMEOUT_MS);
        const IndexWork work = index_work(db);
        if (!work.earlier_open && !work.earlier_duration && !work.earlier_no_duration && !work.missing) {
            return; // nothing to write, no lock to wait for
        }
        // The earlier indexes go and the new ones come in one transaction, so a file that
        // cannot be written (read-only, or locked beyond the time-out) keeps the set it had
        // and is read through it as before.
        sqlite::Transaction transaction(db, "BEGIN IMMEDIATE");
        if (work.earlier_open) {
            db.exec("DROP INDEX " + std::string(schema::kEarlierOpenIndex));
        }
        if (work.earlier_duration) {
            db.exec("DROP INDEX " + std::string(schema::kDurationIndex));
        }
        if (work.earlier_no_duration) {
            db.exec("DROP INDEX " + std::string(schema::kEarlierNoDurationIndex));
        }
        for (const std::string& sql : read_indexes()) {
            db.exec(sql);
        }
        transaction.commit();
    } catch (const std::exception&) {
        // The repository works without them, only slower.
    }
}

std::any DashboardRepository::get_query_cache(const std::string& key, double ttl) const {
    const double at = now().unix_seconds();
    std::scoped_lock lock(m_state->mutex);
    const std::any* hit = m_state->cache.get(key, ttl, m_database_path, at);
    return hit != nullptr ? *hit : std::any();
}

void DashboardRepository::set_query_cache(const std::string& key, std::any data) {
    const double at = now().unix_seconds();
    std::scoped_lock lock(m_state->mutex);
    m_state->cache.set(key, std::move(data), m_database_path, at);
}

void DashboardRepository::clear_query_cache() {
    note_rows_rewritten();
    std::scoped_lock lock(m_state->mutex);
    m_state->clear();
}

std::pair<DateTime, DateTime> DashboardRepository::local_day_bounds(const Date& local_day, const DateTime& local_now) {
    const DateTime start = start_of_day(local_day, local_now.offset_seconds()).to_utc();
    return {start, start.plus_micros(DateTime::kMicrosPerDay)};
}

std::string DashboardRepository::to_sql_timestamp(const DateTime& value) {
    return to_storage_timestamp(value);
}

std::optional<DashboardRepository::OpenRow> DashboardRepository::query_open_row(sqlite::Connection& db) {
    sqlite::Statement stmt = statements::prepare(db, statements::kOpenRow);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return OpenRow{stmt.column_text_opt(0), stmt.column_text_opt(1), stmt.column_text_opt(2), stmt.column_text_opt(3)};
}

std::optional<ActiveAppStatus> DashboardRepository::active_app_status(const std::optional<OpenRow>& active_row,
                                                                       const DateTime& now) {
    if (!active_row) {
        return std::nullopt;
    }
    const auto start = parse_timestamp(active_row->start_time.value_or(""));
    if (!start) {
        return std::nullopt;
    }
    const std::string heartbeat_text = active_row->last_heartbeat_time.value_or("");
    const std::optional<DateTime> heartbeat = heartbeat_text.empty() ? start : parse_timestamp(heartbeat_text);
    if (heartbeat && duration_seconds(*heartbeat, now) > ACTIVE_FRESHNESS_SECONDS) {
        return std::nullopt;
    }
    std::string app = active_row->app_name.value_or("");
    if (app.empty()) {
        app = "Unknown";
    }
    std::string title = active_row->window_title.value_or("");
    if (m_settings.is_application_excluded(app, title)) {
        return std::nullopt;
    }
    std::string display = normalize_app_name(app, title);
    return ActiveAppStatus{std::move(display), std::move(title), *start, duration_seconds(*start, now)};
}

ReadResult<std::optional<ActiveAppStatus>> DashboardRepository::load_active_app() {
    if (!database_exists()) {
        return {std::nullopt, read_missing(Operation::ActiveApp)};
    }
    const DateTime at = now();
    std::optional<OpenRow> row;
    try {
        sqlite::Connection db = connect(ACTIVE_BUSY_TIMEOUT_MS);
        row = query_open_row(db);
    } catch (const std::exception& error) {
        return {std::nullopt, read_failed(Operation::ActiveApp, error)};
    }
    return {active_app_status(row, at), read_ok(Operation::ActiveApp)};
}

DashboardSnapshot DashboardRepository::load_snapshot(std::optional<Date> target_date) {
    if (!database_exists()) {
        return DashboardSnapshot::empty(read_missing(Operation::Snapshot), m_clock);
    }
    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const CivilTime local_clock = local_now.civil();
    const Date day = target_date.value_or(Date(local_clock.year, local_clock.month, local_clock.day));

    const DateTime week_start = local_day_bounds(day.plus_days(-(kWeekDays - 1)), local_now).first;

    Days week;
    std::optional<OpenRow> open_row;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        week = day_figures(*m_state, m_settings, db, week_start.utc_micros(), kWeekDays, now_utc);
        open_row = query_open_row(db);
    } catch (const std::exception& error) {
        return DashboardSnapshot::empty(read_failed(Operation::Snapshot, error), m_clock);
    }
    ReadStatus status = read_ok(Operation::Snapshot);
    const DayFigures& shown = or_empty(week.days.back());

    std::vector<AppUsageSummary> day_apps;
    day_apps.reserve(shown.apps.size());
    for (const AppDay& app : shown.apps) {
        day_apps.push_back(AppUsageSummary{*app.name, whole_seconds(app.micros)});
    }
    std::vector<AppUsageSummary> all_apps = rank_app_usage(std::move(day_apps));
    std::vector<AppUsageSummary> top_apps(
        all_apps.begin(), all_apps.begin() + static_cast<std::ptrdiff_t>(std::min(kTopApps, all_apps.size())));

    std::vector<double> hourly_values;
    std::vector<std::int64_t> hourly_seconds;
    hourly_values.reserve(24);
    hourly_seconds.reserve(24);
    for (const std::int64_t micros : shown.hour_micros) {
        hourly_seconds.push_back(whole_seconds(micros));
        hourly_values.push_back(hours_rounded(hourly_seconds.back()));
    }

    std::vector<DailyUsageSummary> weekly_days;
    std::vector<std::string> weekly_labels;
    std::vector<double> weekly_values;
    weekly_days.reserve(kWeekDays);
    weekly_labels.reserve(kWeekDays);
    weekly_values.reserve(kWeekDays);
    std::int64_t week_total = 0;
    for (int d = 0; d < kWeekDays; ++d) {
        const Date slot_day = day.plus_days(d - (kWeekDays - 1));
        const std::int64_t seconds = whole_seconds(or_empty(week.days[static_cast<std::size_t>(d)]).micros);
        week_total += seconds;
        weekly_days.push_back(DailyUsageSummary{slot_day, weekday_day_label(slot_day), seconds});
        weekly_labels.push_back(weekly_days.back().label);
        weekly_values.push_back(hours_rounded(seconds));
    }
    // The top application of the week by its summed per-day unions, like the week's total.
    std::vector<AppUsageSummary> week_apps;
    for (const AppRange& app : apps_over(week.days)) {
        week_apps.push_back(AppUsageSummary{*app.name, app.day_seconds});
    }
    const std::vector<AppUsageSummary> week_ranked = rank_app_usage(std::move(week_apps));

    const auto refreshed =
        DateTime::from_civil(CivilTime{day.year(), day.month(), day.day(), local_clock.hour, local_clock.minute,
                                       local_clock.second, local_clock.microsecond},
                             local_now.offset_seconds());

    return DashboardSnapshot{
        .total_today_seconds = whole_seconds(shown.micros),
        .total_yesterday_seconds = whole_seconds(or_empty(week.days[kWeekDays - 2]).micros),
        .total_last7days_seconds = week_total,
        .total_today_sessions = shown.rows,
        .total_last7days_sessions = rows_over(week.days),
        .top_app_last7days_seconds = week_ranked.empty() ? 0 : week_ranked.front().duration_seconds,
        .active_app = active_app_status(open_row, now_utc),
        .top_apps = std::move(top_apps),
        .all_apps = std::move(all_apps),
        .hourly_labels = hour_labels(),
        .hourly_values = std::move(hourly_values),
        .hourly_seconds = std::move(hourly_seconds),
        .weekly_labels = std::move(weekly_labels),
        .weekly_values = std::move(weekly_values),
        .weekly_days = std::move(weekly_days),
        .last_refreshed = refreshed.value_or(local_now),
        .status_message = std::move(status.message),
        .read_state = status.state,
    };
}

} // namespace lumivane

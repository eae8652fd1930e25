// DashboardRepository's frame (construction, indexes, connections, cache, day bounds),
// the day snapshot and the live application.

#include "database/dashboard.h"

#include <array>
#include <cmath>
#include <system_error>

#include "database/dashboard_internal.h"
#include "utils/app_names.h"
#include "utils/logging.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kSecondsPerDay = 86'400.0;
constexpr int kWeekDays = 7;
constexpr std::size_t kTopApps = 5;

// The read indexes. The first and third are also the daemon's own; the open-row index
// serves the live application every second; the duration index bounds the range query.
constexpr std::array<std::string_view, 4> kReadIndexes = {
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_times ON app_sessions(start_time, end_time)",
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_open ON app_sessions(end_time) WHERE end_time IS NULL",
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_app_name ON app_sessions(app_name)",
    "CREATE INDEX IF NOT EXISTS idx_app_sessions_duration ON app_sessions(duration_seconds)",
};

constexpr std::string_view kOpenRowQuery =
    "SELECT app_name, window_title, start_time, last_heartbeat_time FROM app_sessions "
    "WHERE end_time IS NULL ORDER BY start_time DESC LIMIT 1";

// Index of the fixed-length slot of `t` counted from `origin`, held within [0, count).
int slot_of(double t, double origin, double length, int count) {
    const double index = std::floor((t - origin) / length);
    if (index < 0) {
        return 0;
    }
    if (index >= count) {
        return count - 1;
    }
    return static_cast<int>(index);
}

double hours_rounded(std::int64_t seconds) {
    return round_to(static_cast<double>(seconds) / kSecondsPerHour, 2);
}

} // namespace

DashboardRepository::DashboardRepository(const std::filesystem::path& database_path, SettingsManager& settings,
                                         Clock clock)
    : m_database_path(expand_user(database_path)), m_settings(settings), m_clock(std::move(clock)) {
    _ensure_indexes();
}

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

ReadStatus DashboardRepository::note_status(ReadStatus status) {
    if (status != m_last_status) {
        if (!status.ok()) {
            log_warning(status.message);
        }
        m_last_status = status;
    }
    return status;
}

ReadStatus DashboardRepository::read_ok() {
    return note_status(ReadStatus::read());
}

ReadStatus DashboardRepository::read_missing() {
    return note_status(ReadStatus::missing(m_database_path.string()));
}

ReadStatus DashboardRepository::read_failed(const std::exception& error) {
    return note_status(ReadStatus::could_not_read(error.what()));
}

RowReader DashboardRepository::row_reader(const DateTime& now) {
    return RowReader(m_settings, now, m_naming);
}

void DashboardRepository::_ensure_indexes() {
    if (!database_exists()) {
        return;
    }
    try {
        sqlite::Connection db = connect(INDEX_BUSY_TIMEOUT_MS);
        for (std::string_view sql : kReadIndexes) {
            db.exec(sql);
        }
    } catch (const std::exception&) {
        // The repository works without them, only slower.
    }
}

const std::any* DashboardRepository::_get_query_cache(const std::string& key, double ttl) const {
    return m_cache.get(key, ttl, m_database_path, now().unix_seconds());
}

void DashboardRepository::_set_query_cache(const std::string& key, std::any data) {
    m_cache.set(key, std::move(data), m_database_path, now().unix_seconds());
}

std::pair<DateTime, DateTime> DashboardRepository::_local_day_bounds(const Date& local_day, const DateTime& local_now) {
    const DateTime start = start_of_day(local_day, local_now.offset_seconds()).to_utc();
    return {start, start.plus_micros(DateTime::kMicrosPerDay)};
}

std::string DashboardRepository::_to_sql_timestamp(const DateTime& value) {
    return to_storage_timestamp(value);
}

std::optional<DashboardRepository::OpenRow> DashboardRepository::query_open_row(sqlite::Connection& db) {
    sqlite::Statement stmt = db.prepare(kOpenRowQuery);
    if (!stmt.step()) {
        return std::nullopt;
    }
    return OpenRow{stmt.column_text_opt(0), stmt.column_text_opt(1), stmt.column_text_opt(2), stmt.column_text_opt(3)};
}

std::optional<ActiveAppStatus> DashboardRepository::_active_app_status(const std::optional<OpenRow>& active_row,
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
        return {std::nullopt, read_missing()};
    }
    const DateTime at = now();
    std::optional<OpenRow> row;
    try {
        sqlite::Connection db = connect(ACTIVE_BUSY_TIMEOUT_MS);
        row = query_open_row(db);
    } catch (const std::exception& error) {
        return {std::nullopt, read_failed(error)};
    }
    return {_active_app_status(row, at), read_ok()};
}

DashboardSnapshot DashboardRepository::load_snapshot(std::optional<Date> target_date) {
    if (!database_exists()) {
        return DashboardSnapshot::empty(read_missing(), m_clock);
    }
    const DateTime now_utc = now();
    const DateTime local_now = to_local(now_utc);
    const CivilTime local_clock = local_now.civil();
    const Date day = target_date.value_or(Date(local_clock.year, local_clock.month, local_clock.day));

    const auto [day_start, day_end] = _local_day_bounds(day, local_now);
    const auto [yesterday_start, yesterday_end] = _local_day_bounds(day.plus_days(-1), local_now);
    const DateTime week_start = _local_day_bounds(day.plus_days(-(kWeekDays - 1)), local_now).first;

    RowReader reader = row_reader(now_utc);
    std::vector<ParsedRow> rows;
    std::optional<OpenRow> open_row;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        rows = query_range(db, week_start, day_end, RowOrder::Ascending, reader);
        open_row = query_open_row(db);
    } catch (const std::exception& error) {
        return DashboardSnapshot::empty(read_failed(error), m_clock);
    }
    ReadStatus status = read_ok();

    const double ds = day_start.unix_seconds();
    const double de = day_end.unix_seconds();
    const double ys = yesterday_start.unix_seconds();
    const double ye = yesterday_end.unix_seconds();
    const double ws = week_start.unix_seconds();

    IntervalsByApp day_apps;
    std::vector<Interval> day_flat;
    std::vector<Interval> yesterday_flat;
    std::array<std::vector<Interval>, 24> hour_clips;
    std::array<std::vector<Interval>, kWeekDays> slot_clips;
    std::array<IntervalsByApp, kWeekDays> slot_apps;
    std::int64_t day_sessions = 0;

    for (const ParsedRow& row : rows) {
        if (overlaps(row, ds, de)) {
            ++day_sessions;
            if (const auto c = clip(row.start, row.end, ds, de)) {
                day_apps.add(row, *c);
                day_flat.push_back(*c);
                const int first = slot_of(c->start, ds, kSecondsPerHour, 24);
                const int last = slot_of(c->end, ds, kSecondsPerHour, 24);
                for (int h = first; h <= last; ++h) {
                    const double hs = ds + h * kSecondsPerHour;
                    if (const auto hc = clip(c->start, c->end, hs, hs + kSecondsPerHour)) {
                        hour_clips[static_cast<std::size_t>(h)].push_back(*hc);
                    }
                }
            }
        }
        if (overlaps(row, ys, ye)) {
            if (const auto c = clip(row.start, row.end, ys, ye)) {
                yesterday_flat.push_back(*c);
            }
        }
        const int first = slot_of(row.start, ws, kSecondsPerDay, kWeekDays);
        const int last = slot_of(row.end, ws, kSecondsPerDay, kWeekDays);
        for (int d = first; d <= last; ++d) {
            const double ss = ws + d * kSecondsPerDay;
            if (const auto c = clip(row.start, row.end, ss, ss + kSecondsPerDay)) {
                slot_clips[static_cast<std::size_t>(d)].push_back(*c);
                slot_apps[static_cast<std::size_t>(d)].add(row, *c);
            }
        }
    }

    std::vector<AppUsageSummary> all_apps = rank_app_usage(day_apps.totals());
    std::vector<AppUsageSummary> top_apps(
        all_apps.begin(), all_apps.begin() + static_cast<std::ptrdiff_t>(std::min(kTopApps, all_apps.size())));

    std::vector<double> hourly_values;
    hourly_values.reserve(24);
    for (auto& clips : hour_clips) {
        hourly_values.push_back(hours_rounded(_merge_float_intervals(std::move(clips))));
    }

    std::vector<DailyUsageSummary> weekly_days;
    std::vector<std::string> weekly_labels;
    std::vector<double> weekly_values;
    std::int64_t week_total = 0;
    TextMap<std::size_t> week_app_index;
    std::vector<AppUsageSummary> week_apps;
    for (int d = 0; d < kWeekDays; ++d) {
        const Date slot_day = day.plus_days(d - (kWeekDays - 1));
        const std::int64_t seconds = _merge_float_intervals(std::move(slot_clips[static_cast<std::size_t>(d)]));
        week_total += seconds;
        weekly_days.push_back(DailyUsageSummary{slot_day, weekday_day_label(slot_day), seconds});
        weekly_labels.push_back(weekly_days.back().label);
        weekly_values.push_back(hours_rounded(seconds));
        for (AppUsageSummary& app : slot_apps[static_cast<std::size_t>(d)].totals()) {
            const auto [it, added] = week_app_index.try_emplace(app.app_name, week_apps.size());
            if (added) {
                week_apps.push_back(std::move(app));
            } else {
                week_apps[it->second].duration_seconds += app.duration_seconds;
            }
        }
    }
    const std::vector<AppUsageSummary> week_ranked = rank_app_usage(std::move(week_apps));

    const auto refreshed =
        DateTime::from_civil(CivilTime{day.year(), day.month(), day.day(), local_clock.hour, local_clock.minute,
                                       local_clock.second, local_clock.microsecond},
                             local_now.offset_seconds());

    return DashboardSnapshot{
        .total_today_seconds = _merge_float_intervals(std::move(day_flat)),
        .total_yesterday_seconds = _merge_float_intervals(std::move(yesterday_flat)),
        .total_last7days_seconds = week_total,
        .total_today_sessions = day_sessions,
        .total_last7days_sessions = static_cast<std::int64_t>(rows.size()),
        .top_app_last7days_seconds = week_ranked.empty() ? 0 : week_ranked.front().duration_seconds,
        .active_app = _active_app_status(open_row, now_utc),
        .top_apps = std::move(top_apps),
        .all_apps = std::move(all_apps),
        .hourly_labels = hour_labels(),
        .hourly_values = std::move(hourly_values),
        .weekly_labels = std::move(weekly_labels),
        .weekly_values = std::move(weekly_values),
        .weekly_days = std::move(weekly_days),
        .last_refreshed = refreshed.value_or(local_now),
        .status_message = std::move(status.message),
        .read_state = status.state,
    };
}

} // namespace lumivane

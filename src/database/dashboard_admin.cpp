// What the Settings page reads and changes: database statistics, every detected
// application, and the two resets.

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>

#include "database/dashboard.h"
#include "database/dashboard_internal.h"
#include "database/kept_days.h"
#include "database/read_statements.h"
#include "database/sqlite.h"
#include "utils/app_names.h"
#include "utils/unicode.h"

namespace lumivane {

using namespace dashboard_detail;

namespace {

constexpr double kDetectedAppsTtl = 5.0;

// Every stored identifier, by a skip-scan of idx_app_sessions_app_name: one index seek
// per identifier instead of a pass over every row.
constexpr std::string_view kDistinctApps =
    "WITH RECURSIVE ids(app) AS (SELECT MIN(app_name) FROM app_sessions "
    "UNION ALL SELECT (SELECT MIN(app_name) FROM app_sessions WHERE app_name > ids.app) FROM ids "
    "WHERE ids.app IS NOT NULL) "
    "SELECT app FROM ids WHERE app IS NOT NULL";
constexpr std::string_view kDistinctTitles = "SELECT DISTINCT window_title FROM app_sessions WHERE app_name = ?";

std::optional<Date> date_of(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto parsed = parse_timestamp(*text);
    if (!parsed) {
        return std::nullopt;
    }
    // The date in the stamp's own offset: the UTC date for what the daemon writes.
    const CivilTime c = parsed->civil();
    return Date(c.year, c.month, c.day);
}

// Starts of other forms passed over from the top of the times index before the file is read whole.
constexpr int kOtherStartsPassed = 64;

void keep_larger(std::optional<std::string>& largest, std::optional<std::string> text) {
    if (text && (!largest || *text > *largest)) {
        largest = std::move(text);
    }
}

std::optional<std::string> text_of(sqlite::Statement& stmt) {
    return stmt.step() ? stmt.column_text_opt(0) : std::nullopt;
}

// The largest stored end, an open row's start standing in, in text order (see kLastEndFrom).
std::optional<std::string> last_end(sqlite::Connection& db, const UnboundedRows& unbounded) {
    const auto of_all = [&] {
        sqlite::Statement all = db.prepare(statements::kLastEndOfAll);
        return text_of(all);
    };
    sqlite::Statement top = db.prepare(statements::kLastStart);
    std::optional<std::string> last_start = text_of(top);
    sqlite::Statement below = db.prepare(statements::kLastStartBefore);
    for (int passed = 0; last_start && !read_storage_micros(*last_start) && passed < kOtherStartsPassed; ++passed) {
        below.reset();
        below.bind(1, *last_start);
        last_start = text_of(below);
    }
    const std::optional<std::int64_t> last = last_start ? read_storage_micros(*last_start) : std::nullopt;
    if (!last_start || !last) {
        return of_all(); // no row, or no start in the storage form near the top
    }
    const std::optional<std::int64_t> seconds = longest_stored_duration(db);
    if (!seconds) {
        return of_all();
    }
    // A few seconds more than the duration allows cover the text order of fractions.
    const std::int64_t bound = (floor_div(*last, kMicrosPerSecond) - *seconds - 4) * kMicrosPerSecond;
    sqlite::Statement from = db.prepare(statements::kLastEndFrom);
    from.bind(1, bound < days_from_civil(1, 1, 1) * kMicrosPerDay
                     ? std::string()
                     : to_storage_timestamp(DateTime::from_utc_micros(bound)));
    std::optional<std::string> found = text_of(from);
    keep_larger(found, unbounded.latest_end(db));
    // The last start's own row gives at least its start, unless its end sorts below it.
    if (!found || *found < *last_start) {
        return of_all();
    }
    return found;
}

// The write-ahead log still holds pages of deleted rows until a checkpoint empties it.
void checkpoint(sqlite::Connection& db) {
    try {
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const sqlite::Error&) {
        // The daemon's own checkpoints overwrite them later.
    }
}

DashboardRepository::ResetResult failure(const std::string& what) {
    return {false, what, std::nullopt};
}

} // namespace

ReadResult<DashboardRepository::DatabaseStats> DashboardRepository::get_database_stats() {
    DatabaseStats stats;
    if (!database_exists()) {
        return {stats, read_missing(Operation::DatabaseStats)};
    }
    // The write-ahead log holds the daemon's latest writes, often megabytes, until a checkpoint.
    for (const char* suffix : {"", "-wal"}) {
        std::filesystem::path file = m_database_path;
        file += suffix;
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        stats.size_bytes += ec ? 0 : static_cast<std::int64_t>(size);
    }
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        // One read transaction: the ids of the rows and their count see the same rows.
        sqlite::Transaction read(db);
        std::scoped_lock lock(state().mutex);
        const RowWatermark::Reading& rows = state().rows.sync(db, m_database_path);
        stats.total_sessions = state().rows.count(db);
        state().unbounded.sync(db, rows);
        sqlite::Statement first = db.prepare(statements::kFirstStart);
        stats.earliest_date = date_of(text_of(first));
        stats.latest_date = date_of(last_end(db, state().unbounded));
        read.commit();
    } catch (const std::exception& error) {
        return {DatabaseStats{stats.size_bytes, 0, std::nullopt, std::nullopt},
                read_failed(Operation::DatabaseStats, error)};
    }
    return {stats, read_ok(Operation::DatabaseStats)};
}

ReadResult<std::vector<std::string>> DashboardRepository::get_all_detected_applications() {
    if (!database_exists()) {
        return {{}, read_missing(Operation::DetectedApps)};
    }
    const std::string key = "all_detected_apps";
    if (auto hit = cached<std::vector<std::string>>(key, kDetectedAppsTtl)) {
        return {std::move(*hit), read_ok(Operation::DetectedApps)};
    }
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    try {
        sqlite::Connection db = connect(READ_BUSY_TIMEOUT_MS);
        const auto keep = [&](std::string name) {
            if (!name.empty() && name != "Unknown" && seen.insert(name).second) {
                names.push_back(std::move(name));
            }
        };
        sqlite::Statement apps = db.prepare(kDistinctApps);
        sqlite::Statement titles = db.prepare(kDistinctTitles);
        while (apps.step()) {
            const std::string app = apps.column_text(0);
            if (!window_title_matters(app)) {
                keep(normalize_app_name(app));
                continue;
            }
            // Only these few identifiers need their titles (null counts as empty).
            titles.reset();
            titles.bind(1, app);
            while (titles.step()) {
                keep(normalize_app_name(app, titles.column_text_view(0)));
            }
        }
    } catch (const std::exception& error) {
        return {{}, read_failed(Operation::DetectedApps, error)};
    }
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        keyed.emplace_back(unicode::to_lower(name), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (auto& [lowered, name] : keyed) {
        sorted.push_back(std::move(name));
    }
    set_query_cache(key, sorted);
    return {std::move(sorted), read_ok(Operation::DetectedApps)};
}

DashboardRepository::ResetResult DashboardRepository::reset_all() {
    if (!database_exists()) {
        return {true, "", std::nullopt};
    }
    std::string error;
    bool wiped = false;
    try {
        sqlite::Connection db = connect(RESET_BUSY_TIMEOUT_MS);
        db.exec("DELETE FROM app_sessions");
        try {
            db.exec("VACUUM");
            wiped = true;
        } catch (const sqlite::Error& e) {
            error = std::string("The data was deleted but the file could not be compacted: ") + e.what();
        }
        checkpoint(db);
        // The rolling backup would otherwise keep every title until the daemon's next start.
        const std::filesystem::path backup =
            m_database_path.parent_path() / schema::kBackupFolder / schema::kBackupFile;
        std::error_code ec;
        if (std::filesystem::exists(backup, ec)) {
            bool emptied = false;
            if (wiped) {
                try {
                    sqlite::Connection copy(backup, sqlite::Connection::Mode::ReadWrite);
                    copy.busy_timeout(RESET_BUSY_TIMEOUT_MS);
                    sqlite::backup_database(db, copy);
                    emptied = true;
                } catch (const sqlite::Error&) {
                }
            }
            // Without a compacted source the copy would carry its free pages along: drop it.
            if (!emptied && !std::filesystem::remove(backup, ec) && error.empty()) {
                error = "The backup copy could not be emptied: " + ec.message();
            }
        }
    } catch (const sqlite::Error& e) {
        return failure(e.what());
    }
    clear_query_cache();
    return error.empty() ? ResetResult{true, "", std::nullopt} : failure(error);
}

DashboardRepository::ResetResult DashboardRepository::reset_today() {
    const DateTime local_now = to_local(now());
    return reset_today(local_day_bounds(local_date(local_now), local_now).first);
}

DashboardRepository::ResetResult DashboardRepository::reset_today(const DateTime& start_of_day) {
    if (!database_exists()) {
        return {true, "", std::nullopt};
    }
    const std::int64_t bound = start_of_day.utc_micros();
    const std::string bound_text = to_storage_timestamp(start_of_day);
    // The bound as "+00:00" text sorts before every stored stamp of its second, which is
    // the test for a start that cannot be read as a time.
    std::string offset_text = to_storage_timestamp(start_of_day);
    offset_text.replace(offset_text.size() - 1, 1, "+00:00");
    std::optional<std::string> kept;
    try {
        sqlite::Connection db = connect(RESET_BUSY_TIMEOUT_MS);
        {
            sqlite::Transaction transaction(db, "BEGIN IMMEDIATE");
            // A coarse text selection one second wide of the bound; the exact test is below.
            sqlite::Statement select = db.prepare(
                "SELECT id, start_time, end_time FROM app_sessions WHERE start_time >= ?1 OR end_time >= ?1");
            select.bind(1, to_storage_timestamp(start_of_day.plus_micros(-DateTime::kMicrosPerSecond)));
            struct Cut {
                std::int64_t id;
                std::int64_t seconds;
            };
            std::vector<std::int64_t> deletes;
            std::vector<Cut> cuts;
            while (select.step()) {
                const std::int64_t id = select.column_int64(0);
                const std::string_view start_text = select.column_text_view(1);
                const auto start = read_timestamp_micros(start_text);
                if (!start) {
                    if (start_text >= offset_text) {
                        deletes.push_back(id);
                    }
                    continue;
                }
                if (*start >= bound) {
                    deletes.push_back(id);
                    continue;
                }
                if (select.is_null(2)) {
                    continue; // the daemon's open row; it would rewrite any end we gave it
                }
                // A closed row across the bound keeps its part before it; an end that
                // cannot be read counts as still going, as everywhere else.
                const auto end = read_timestamp_micros(select.column_text_view(2));
                if (!end || *end > bound) {
                    cuts.push_back(Cut{id, (bound - *start) / DateTime::kMicrosPerSecond});
                }
            }
            sqlite::Statement remove = db.prepare("DELETE FROM app_sessions WHERE id = ?");
            for (const std::int64_t id : deletes) {
                remove.reset();
                remove.bind(1, id).run();
            }
            sqlite::Statement cut = db.prepare(
                "UPDATE app_sessions SET end_time = ?1, duration_seconds = ?2, last_heartbeat_time = ?1 WHERE id = ?3");
            for (const Cut& c : cuts) {
                cut.reset();
                cut.bind(1, bound_text).bind(2, c.seconds).bind(3, c.id).run();
            }
            // The open row left: it began before the bound (or its start cannot be read).
            sqlite::Statement open = statements::prepare(db, statements::kOpenRow);
            if (open.step()) {
                kept = normalize_app_name(open.column_text_view(0), open.column_text_view(1));
            }
            open.reset();
            transaction.commit();
        }
        clear_query_cache();
        try {
            db.exec("VACUUM");
        } catch (const sqlite::Error& e) {
            return failure(std::string("Today's data was deleted but the file could not be compacted: ") + e.what());
        }
        checkpoint(db);
    } catch (const sqlite::Error& e) {
        return failure(e.what());
    }
    return {true, "", kept};
}

} // namespace lumivane

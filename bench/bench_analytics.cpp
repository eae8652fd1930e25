// Times the dashboard's day snapshot and live application on a synthetic year of heavy
// use, against a bare SQLite read of the same rows in the same run.
//
//   bench_analytics [database path] [rows]
// Without a path the database is built in a temporary folder and removed afterwards; a
// given path is built when the file is missing and reused (as it stands) otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/dashboard.h"
#include "synthetic_sessions.h"
#include "utils/local_time.h"
#include "utils/settings.h"

namespace {

using namespace lumivane;
using Seconds = std::chrono::duration<double>;

double elapsed_ms(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double work_ms;
    double floor_ms;
    double ratio; // median of the per-round ratios
};

// Runs `work` and `floor` in alternation, so that both meet the same conditions on a
// shared machine, after a warm-up (page cache, desktop-entry index, display names, the
// allocator's heap).
Timing compare(const std::function<void()>& work, const std::function<void()>& floor, int runs) {
    for (int i = 0; i < 10; ++i) {
        work();
        floor();
    }
    std::vector<double> work_ms, floor_ms, ratios;
    for (int i = 0; i < runs; ++i) {
        work_ms.push_back(elapsed_ms(work));
        floor_ms.push_back(elapsed_ms(floor));
        ratios.push_back(work_ms.back() / floor_ms.back());
    }
    return {median(work_ms), median(floor_ms), median(ratios)};
}

// The floor: the rows that overlap the seven days. Sessions here last at most 300 s, so a
// start bound 301 s before the week finds them all.
std::int64_t bare_read(const std::filesystem::path& path, const DateTime& from, const DateTime& to) {
    return bench::bare_range_read(path, from.plus_seconds(-301), to);
}

std::int64_t bare_open_row(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadWrite, sqlite::Connection::Threading::SingleThread);
    sqlite::Statement stmt = db.prepare("SELECT app_name, window_title, start_time, last_heartbeat_time "
                                        "FROM app_sessions WHERE end_time IS NULL ORDER BY start_time DESC LIMIT 1");
    std::size_t bytes = 0;
    while (stmt.step()) {
        for (int c = 0; c < 4; ++c) {
            bytes += stmt.column_text_view(c).size();
        }
    }
    return static_cast<std::int64_t>(bytes);
}

struct Week {
    DateTime from;
    DateTime to;
};

Week week_ending(const Date& day, const DateTime& now) {
    const std::int32_t offset = local_offset_at(now);
    const DateTime end = start_of_day(day, offset).plus_micros(DateTime::kMicrosPerDay);
    return {start_of_day(day.plus_days(-6), offset), end};
}

} // namespace

int main(int argc, char** argv) {
    const bool temporary = argc < 2 || argv[1][0] == '\0';
    const std::filesystem::path dir =
        temporary ? std::filesystem::temp_directory_path() / ("lumivane-bench-" + std::to_string(::getpid()))
                  : std::filesystem::path(argv[1]).parent_path();
    const std::filesystem::path db_path = temporary ? dir / "lumivane.db" : std::filesystem::path(argv[1]);
    std::filesystem::create_directories(dir.empty() ? "." : dir);

    bench::SyntheticOptions options;
    if (argc >= 3) {
        options.rows = std::atoll(argv[2]);
    }
    bench::SyntheticDatabase built;
    if (std::filesystem::exists(db_path)) {
        built = bench::describe_synthetic_database(db_path);
        std::printf("database: %lld rows (reused)\n", static_cast<long long>(built.rows));
    } else {
        const auto t0 = std::chrono::steady_clock::now();
        built = bench::build_synthetic_database(db_path, options);
        std::printf("database: %lld rows, %lld titles, %s to %s, built in %.1f s\n", static_cast<long long>(built.rows),
                    static_cast<long long>(built.distinct_titles), to_storage_timestamp(built.first_start).c_str(),
                    to_storage_timestamp(built.now).c_str(), Seconds(std::chrono::steady_clock::now() - t0).count());
    }

    // A realistic settings file: a couple of exclusions, so every row takes the exclusion test.
    const std::filesystem::path settings_path = dir / "bench-settings.json";
    {
        std::FILE* f = std::fopen(settings_path.c_str(), "w");
        std::fputs("{\"excluded_applications\": [\"KeePassXC\", \"Transmission\"]}", f);
        std::fclose(f);
    }
    SettingsManager settings(settings_path);
    const DateTime now = built.now;
    const auto t1 = std::chrono::steady_clock::now();
    DashboardRepository repo(db_path, settings, [now] { return now; });
    std::printf("repository built (read indexes) in %.2f s\n", Seconds(std::chrono::steady_clock::now() - t1).count());

    const Date today = local_date_of(now);
    const Date past = today.plus_days(-182);
    constexpr int kRuns = 61;

    struct Case {
        const char* name;
        Date day;
    };
    for (const Case& c : {Case{"today", today}, Case{"six months back", past}}) {
        const Week week = week_ending(c.day, now);
        DashboardSnapshot snapshot = repo.load_snapshot(c.day);
        const std::int64_t floor_rows = bare_read(db_path, week.from, week.to);
        const Timing t = compare([&] { snapshot = repo.load_snapshot(c.day); },
                                 [&] { bare_read(db_path, week.from, week.to); }, kRuns);
        std::printf("load_snapshot %-16s %8.2f ms   floor %7.2f ms   ratio %.2f   (%lld rows in the week, %lld read "
                    "by the floor; day total %lld s)\n",
                    c.name, t.work_ms, t.floor_ms, t.ratio, static_cast<long long>(snapshot.total_last7days_sessions),
                    static_cast<long long>(floor_rows), static_cast<long long>(snapshot.total_today_seconds));
    }
    {
        const bool live = repo.load_active_app().value.has_value();
        const Timing t = compare([&] { repo.load_active_app(); }, [&] { bare_open_row(db_path); }, kRuns);
        std::printf("load_active_app                %8.2f ms   floor %7.2f ms   ratio %.2f   (live: %s)\n", t.work_ms,
                    t.floor_ms, t.ratio, live ? "yes" : "no");
    }

    if (temporary) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}

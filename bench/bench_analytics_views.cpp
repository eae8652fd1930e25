// Times the Settings page's figures (database statistics, detected applications) on a
// synthetic year of heavy use; bench_analytics times the figures the other pages reload.
// Each call is made with the clock moved on beyond the query cache's lifetime, so every
// figure is computed afresh.
//
//   bench_analytics_views [database path] [rows]
// Without a path the database is built in a temporary folder and removed afterwards; a
// given path is built when the file is missing and reused otherwise.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "database/dashboard.h"
#include "synthetic_sessions.h"
#include "utils/settings.h"

namespace {

using namespace lumivane;

constexpr int kRuns = 21;

// The process's CPU time so far, in milliseconds: on a machine shared with other work the
// wall time also counts the waits for a free core.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall_ms;
    double cpu_ms;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `prepare`, when given, runs untimed before each call.
Timing median_ms(const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    if (prepare) {
        prepare();
    }
    work(); // warm: page cache, desktop-entry index, naming table
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare) {
            prepare();
        }
        const double c0 = cpu_ms();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpu_ms() - c0);
    }
    return {median(wall), median(cpu)};
}

void report(const char* name, Timing t, double target_ms, const std::string& detail) {
    const double ms = t.wall_ms;
    std::printf("%-31s %8.2f ms (cpu %7.2f ms)", name, ms, t.cpu_ms);
    if (target_ms > 0) {
        std::printf("   target %5.0f ms %s", target_ms, ms < target_ms ? "ok" : "MISSED");
    } else {
        std::printf("%25s", "");
    }
    std::printf("   %s\n", detail.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const bench::BenchDatabase database = bench::open_bench_database(argc, argv, "lumivane-bench-views");
    const std::filesystem::path& dir = database.dir;
    const std::filesystem::path& db_path = database.path;
    const bench::SyntheticDatabase& built = database.built;
    std::printf("database: %lld rows, %.1f MB\n", static_cast<long long>(built.rows),
                static_cast<double>(std::filesystem::file_size(db_path)) / 1e6);

    const std::filesystem::path settings_path = dir / "bench-views-settings.json";
    {
        std::FILE* f = std::fopen(settings_path.c_str(), "w");
        std::fputs("{\"excluded_applications\": [\"KeePassXC\", \"Transmission\"]}", f);
        std::fclose(f);
    }
    SettingsManager settings(settings_path);
    // Ten seconds later at every call: past every cache lifetime, while the open row's
    // heartbeat stays counted as the same few seconds old data.
    DateTime now = built.now;
    const Clock clock = [&now] {
        now = now.plus_seconds(10);
        return now;
    };
    DashboardRepository repo(db_path, settings, clock);

    // The first call of a repository counts every row; a reload counts the rows added since.
    DashboardRepository::DatabaseStats stats;
    std::unique_ptr<DashboardRepository> fresh;
    Timing ms = median_ms([&] { stats = fresh->get_database_stats().value; },
                          [&] { fresh = std::make_unique<DashboardRepository>(db_path, settings, clock); });
    fresh.reset();
    report("get_database_stats, first call", ms, 0, std::to_string(stats.total_sessions) + " rows");
    ms = median_ms([&] { stats = repo.get_database_stats().value; });
    report("get_database_stats", ms, 20,
           std::to_string(stats.total_sessions) + " rows, " + (stats.earliest_date ? stats.earliest_date->iso() : "-") +
               " to " + (stats.latest_date ? stats.latest_date->iso() : "-"));
    std::size_t n = 0;
    ms = median_ms([&] { n = repo.get_all_detected_applications().value.size(); });
    report("get_all_detected_applications", ms, 150, std::to_string(n) + " names");

    if (database.temporary) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}

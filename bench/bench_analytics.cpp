// Times every figure the dashboard's pages reload on a synthetic year of heavy use in the
// shape the daemon writes, each beside a bare SQLite read of the same rows in the same run
// (the floor) and beside a bare read of today's rows alone:
//   first call     a new repository, nothing kept from earlier calls;
//   steady reload  the daemon has written for 5 seconds since the last call (heartbeats, a
//                  change of window now and then) and the clock has moved on 5 seconds, as
//                  between two refreshes of a page;
//   cached         the same call again at once, nothing written in between.
// Times are the calling thread's CPU time (medians), which the other work of a shared
// machine disturbs less than wall time; peak memory is the heap's high-water mark during
// the call above what was in use before it (C++ allocations and SQLite's own).
//
//   bench_analytics [database path] [rows] [operation]
// The third argument times only the operations whose name contains it. Without a path the database is built in a
// temporary folder and removed afterwards; a given path is built when the file is missing and reused (the steady
// reloads go on writing to it) otherwise.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/dashboard.h"
#include "synthetic_sessions.h"
#include "utils/local_time.h"
#include "utils/settings.h"

// ---- heap high-water mark of C++ allocations, counted only while a call's memory is measured ----
namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::int64_t> g_heap_in_use{0};
std::atomic<std::int64_t> g_heap_peak{0};

// Every block carries its size and whether it was counted, so that freeing a block made
// before counting began does not lower the figure.
struct alignas(16) BlockHeader {
    std::size_t size;
    bool counted;
};

void* counted_new(std::size_t size) {
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) {
        throw std::bad_alloc();
    }
    header->size = size;
    header->counted = g_counting.load(std::memory_order_relaxed);
    if (header->counted) {
        const std::int64_t now =
            g_heap_in_use.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
        std::int64_t peak = g_heap_peak.load();
        while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return header + 1;
}
void counted_delete(void* p) {
    if (p != nullptr) {
        BlockHeader* header = static_cast<BlockHeader*>(p) - 1;
        if (header->counted) {
            g_heap_in_use.fetch_sub(static_cast<std::int64_t>(header->size));
        }
        std::free(header);
    }
}
} // namespace

void* operator new(std::size_t size) {
    return counted_new(size);
}
void* operator new[](std::size_t size) {
    return counted_new(size);
}
void operator delete(void* p) noexcept {
    counted_delete(p);
}
void operator delete[](void* p) noexcept {
    counted_delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_delete(p);
}

namespace {

using namespace lumivane;
using Seconds = std::chrono::duration<double>;

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double cpu_ms_of(const std::function<void()>& work) {
    const double c0 = thread_cpu_ms();
    work();
    return thread_cpu_ms() - c0;
}

// The most memory the call had in use at once beyond what was in use before it, in MiB:
// its own C++ allocations and SQLite's.
double peak_mib_of(const std::function<void()>& work) {
    g_heap_in_use.store(0);
    g_heap_peak.store(0);
    const sqlite3_int64 sqlite_before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    g_counting.store(true);
    work();
    g_counting.store(false);
    const double peak =
        static_cast<double>(g_heap_peak.load()) + static_cast<double>(sqlite3_memory_highwater(0) - sqlite_before);
    return peak / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Range {
    DateTime from;
    DateTime to;
};

// The local days from `first` to `last`, both included, at the offset in force at `now`.
Range local_days(const Date& first, const Date& last, const DateTime& now) {
    const std::int32_t offset = local_offset_at(now);
    return {start_of_day(first, offset).to_utc(),
            start_of_day(last, offset).plus_micros(DateTime::kMicrosPerDay).to_utc()};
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

struct Operation {
    const char* name;
    std::function<void(DashboardRepository&)> call;
    // The floor's range in local days back from today (0 = today), or none for the open row.
    int first_day_back;
    bool open_row_floor = false;
    int first_calls = 7;
};

} // namespace

int main(int argc, char** argv) {
    const bench::BenchDatabase database = bench::open_bench_database(argc, argv, "lumivane-bench");
    const std::filesystem::path& dir = database.dir;
    const std::filesystem::path& db_path = database.path;
    const bench::SyntheticDatabase& built = database.built;
    if (database.reused) {
        std::printf("database: %lld rows (reused), %.1f MB\n", static_cast<long long>(built.rows),
                    static_cast<double>(std::filesystem::file_size(db_path)) / 1e6);
    } else {
        std::printf("database: %lld rows, %lld titles, %s to %s, %.1f MB, built in %.1f s\n",
                    static_cast<long long>(built.rows), static_cast<long long>(built.distinct_titles),
                    to_storage_timestamp(built.first_start).c_str(), to_storage_timestamp(built.now).c_str(),
                    static_cast<double>(std::filesystem::file_size(db_path)) / 1e6, database.build_seconds);
    }

    // A realistic settings file: a couple of exclusions, so every row takes the exclusion test.
    const std::filesystem::path settings_path = dir / "bench-settings.json";
    {
        std::FILE* f = std::fopen(settings_path.c_str(), "w");
        std::fputs("{\"excluded_applications\": [\"KeePassXC\", \"Transmission\"]}", f);
        std::fclose(f);
    }
    SettingsManager settings(settings_path);
    bench::SyntheticDaemon daemon(db_path, built.now);
    DateTime now = daemon.now();
    const Clock clock = [&now] { return now; };
    {
        const auto t1 = std::chrono::steady_clock::now();
        DashboardRepository warm(db_path, settings, clock); // makes the read indexes
        std::printf("repository built (read indexes) in %.2f s\n\n",
                    Seconds(std::chrono::steady_clock::now() - t1).count());
    }
    const Date today = local_date_of(now);
    {
        const Range r = local_days(today, today, now);
        std::printf("today: %lld rows so far\n\n",
                    static_cast<long long>(bench::bare_range_read(db_path, r.from, r.to)));
    }

    const std::vector<Operation> operations = {
        {"load_snapshot (today)", [](DashboardRepository& r) { r.load_snapshot(); }, 6},
        {"load_active_app", [](DashboardRepository& r) { r.load_active_app(); }, 0, true},
        {"load_timeline_sessions", [](DashboardRepository& r) { r.load_timeline_sessions(); }, 0},
        {"load_insights_data", [](DashboardRepository& r) { r.load_insights_data(); }, 1},
        {"load_app_details(7)", [](DashboardRepository& r) { r.load_app_details(7); }, 6},
        {"load_app_details(30)", [](DashboardRepository& r) { r.load_app_details(30); }, 29},
        {"load_reports_data(7)", [](DashboardRepository& r) { r.load_reports_data(7); }, 6},
        {"load_reports_data(30)", [](DashboardRepository& r) { r.load_reports_data(30); }, 29},
        {"load_reports_data(365)", [](DashboardRepository& r) { r.load_reports_data(365); }, 364, false, 3},
    };
    constexpr int kReloads = 21;

    std::printf("%-24s %18s %18s %18s %10s %10s %16s\n", "operation", "first call", "steady reload", "cached", "floor",
                "today", "peak MiB 1st/st");
    const std::string only = argc >= 4 ? argv[3] : "";
    // Every operation once beforehand, so that the first one timed meets the same warm page
    // cache and heap as the others.
    for (const Operation& op : operations) {
        DashboardRepository warm_up(db_path, settings, clock);
        op.call(warm_up);
    }
    for (const Operation& op : operations) {
        if (std::string(op.name).find(only) == std::string::npos) {
            continue;
        }
        const auto floor = [&] {
            if (op.open_row_floor) {
                bare_open_row(db_path);
                return;
            }
            const Range r = local_days(local_date_of(now).plus_days(-op.first_day_back), local_date_of(now), now);
            bench::bare_range_read(db_path, r.from, r.to);
        };
        const auto today_floor = [&] {
            const Range r = local_days(local_date_of(now), local_date_of(now), now);
            bench::bare_range_read(db_path, r.from, r.to);
        };
        std::vector<double> first, steady, cached, floors, todays;
        for (int i = 0; i < op.first_calls; ++i) {
            DashboardRepository repo(db_path, settings, clock);
            first.push_back(cpu_ms_of([&] { op.call(repo); }));
            floors.push_back(cpu_ms_of(floor));
        }
        double first_peak = 0;
        {
            DashboardRepository repo(db_path, settings, clock);
            first_peak = peak_mib_of([&] { op.call(repo); });
        }
        DashboardRepository repo(db_path, settings, clock);
        op.call(repo);
        for (int i = 0; i < kReloads; ++i) {
            daemon.advance(5.0);
            now = daemon.now();
            steady.push_back(cpu_ms_of([&] { op.call(repo); }));
            cached.push_back(cpu_ms_of([&] { op.call(repo); }));
            floors.push_back(cpu_ms_of(floor));
            todays.push_back(cpu_ms_of(today_floor));
        }
        daemon.advance(5.0);
        now = daemon.now();
        const double steady_peak = peak_mib_of([&] { op.call(repo); });
        const double fl = median(floors);
        char a[32], b[32], c[32];
        std::snprintf(a, sizeof a, "%.2f ms (%.2fx)", median(first), median(first) / fl);
        std::snprintf(b, sizeof b, "%.2f ms (%.2fx)", median(steady), median(steady) / fl);
        std::snprintf(c, sizeof c, "%.2f ms (%.2fx)", median(cached), median(cached) / fl);
        std::printf("%-24s %18s %18s %18s %7.2f ms %7.2f ms %7.1f / %5.1f\n", op.name, a, b, c, fl, median(todays),
                    first_peak, steady_peak);
    }

    if (database.temporary) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}

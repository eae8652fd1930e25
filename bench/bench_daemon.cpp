// The daemon's steady state on this machine.
//
//   bench_daemon cpu                     CPU time per sample and peak resident memory
//   bench_daemon disk [wal|rollback]     bytes written during one hour of heartbeats
//
// Both drive the real provider, settings manager, tracker and store with a fake clock, so an
// hour of samples (one every 3 seconds) takes a moment. Count the syncs of the disk run with
//   strace -f -c -e trace=fsync,fdatasync bench_daemon disk wal

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "database/sqlite.h"
#include "tracker/session_tracker.h"
#include "utils/logging.h"
#include "utils/settings.h"
#include "utils/time.h"
#include "window_state.h"

namespace {

using namespace lumivane;

struct Io {
    long long wchar = 0;       // bytes handed to write calls
    long long write_bytes = 0; // bytes sent to the storage layer
    long long syscw = 0;       // write calls
};

Io read_io() {
    Io io;
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "wchar:") {
            io.wchar = value;
        } else if (key == "write_bytes:") {
            io.write_bytes = value;
        } else if (key == "syscw:") {
            io.syscw = value;
        }
    }
    return io;
}

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::filesystem::path make_folder() {
    std::string pattern = (std::filesystem::current_path() / "bench-daemon-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// Samples the window-state file once per "3 seconds" of a fake clock, as the loop does.
struct Rig {
    explicit Rig(const std::filesystem::path& dir, SQLiteSessionStore::Journal journal, int exclusions)
        : now(std::make_shared<DateTime>(*parse_timestamp("2024-05-01T09:00:00Z"))), state_path(dir / "state.json"),
          provider(state_path), store(dir / "lumivane.db", journal), settings(dir / "settings.json", clock()),
          tracker(store, 10.0, settings, clock()) {
        std::ofstream(state_path) << R"({"app": "org.gnome.TextEditor", "title": "notes.txt - Text Editor"})";
        for (int i = 0; i < exclusions; ++i) {
            settings.add_excluded_application("Excluded App " + std::to_string(i));
        }
        store.initialize();
        store.recover_open_sessions(*now);
    }
    Clock clock() const {
        return [n = now] { return *n; };
    }
    void sample() {
        const auto result = provider.get_window_state();
        if (result.state) {
            tracker.process_window_state(*result.state);
        } else {
            tracker.process_idle_tick();
        }
        *now = now->plus_seconds(3.0);
    }

    std::shared_ptr<DateTime> now;
    std::filesystem::path state_path;
    JSONFileWindowStateProvider provider;
    SQLiteSessionStore store;
    SettingsManager settings;
    SessionTracker tracker;
};

// Keeps the tracker's info lines out of the figures.
void quiet() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::perror("freopen");
    }
}

int run_cpu() {
    const auto dir = make_folder();
    constexpr int kSamples = 10'000;
    double per_sample[2] = {0, 0};
    for (int exclusions : {0, 20}) {
        const auto sub = dir / ("x" + std::to_string(exclusions));
        std::filesystem::create_directories(sub);
        Rig rig(sub, SQLiteSessionStore::Journal::WriteAheadLog, exclusions);
        for (int i = 0; i < 100; ++i) { // warm caches and the desktop-entry index
            rig.sample();
        }
        const double start = cpu_seconds();
        for (int i = 0; i < kSamples; ++i) {
            rig.sample();
        }
        per_sample[exclusions == 0 ? 0 : 1] = (cpu_seconds() - start) / kSamples * 1e6;
    }
    std::filesystem::remove_all(dir);
    std::fprintf(stderr, "samples per run:                      %d (unchanged window: one heartbeat each)\n", kSamples);
    std::fprintf(stderr, "CPU per sample, no exclusions:        %.1f us\n", per_sample[0]);
    std::fprintf(stderr, "CPU per sample, 20 exclusion entries: %.1f us\n", per_sample[1]);
    std::fprintf(stderr, "peak resident memory:                 %.2f MiB\n",
                 static_cast<double>(peak_rss_kib()) / 1024);
    return 0;
}

int run_disk(SQLiteSessionStore::Journal journal) {
    const auto dir = make_folder();
    constexpr int kSamplesPerHour = 1200; // one every 3 seconds
    Io before;
    {
        Rig rig(dir, journal, 0);
        rig.sample(); // the session starts; the hour of heartbeats follows
        before = read_io();
        for (int i = 0; i < kSamplesPerHour; ++i) {
            rig.sample();
        }
        rig.store.close();
    }
    const Io after = read_io();
    std::filesystem::remove_all(dir);
    std::fprintf(stderr, "journal:                      %s\n",
                 journal == SQLiteSessionStore::Journal::WriteAheadLog ? "WAL, synchronous=NORMAL"
                                                                       : "rollback (SQLite default)");
    std::fprintf(stderr, "heartbeats:                   %d (one hour at 3 s)\n", kSamplesPerHour);
    std::fprintf(stderr, "bytes written (write calls):  %.2f MB\n",
                 static_cast<double>(after.wchar - before.wchar) / 1e6);
    std::fprintf(stderr, "bytes sent to storage:        %.2f MB\n",
                 static_cast<double>(after.write_bytes - before.write_bytes) / 1e6);
    std::fprintf(stderr, "write calls:                  %lld\n", after.syscw - before.syscw);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "cpu";
    quiet();
    if (mode == "cpu") {
        return run_cpu();
    }
    if (mode == "disk") {
        const std::string journal = argc > 2 ? argv[2] : "wal";
        return run_disk(journal == "rollback" ? SQLiteSessionStore::Journal::Rollback
                                              : SQLiteSessionStore::Journal::WriteAheadLog);
    }
    std::fprintf(stderr, "usage: bench_daemon [cpu | disk [wal|rollback]]\n");
    return 2;
}

// The daemon's costs on this machine.
//
//   bench_daemon cpu                        CPU per sample without the time asleep (samples back
//                                           to back), peak memory
//   bench_daemon disk [steady|titles] [wal|rollback] [year [4096] [readthrough]]
//                                           bytes and syncs of one tracked hour: an unchanged
//                                           window (steady), or a title change every 12 s with
//                                           the dashboard's read indexes present (titles); on a
//                                           new database, or after a year of data (year), made
//                                           with 4,096-byte pages as older versions did (4096),
//                                           read through once before, as a backup program does
//                                           (readthrough; see prepare_year_file)
//   bench_daemon process [seconds] [titles] [year [4096] [readthrough]]
//                                           the real `lumivane` beside this program and a bare
//                                           loop doing the same reads and writes (the floor),
//                                           both at the default 3-s interval for that long
//                                           (default 90): CPU and wake-ups per sample, memory,
//                                           and the bytes the kernel sends to the disk for each
//                                           (write_bytes of /proc/PID/io, per tracked hour);
//                                           titles, year, 4096 and readthrough as for disk
//   bench_daemon start [rows]               peak memory and time of the real daemon starting on
//                                           a year of data (default 1,000,000 rows) and on an
//                                           empty database
//   bench_daemon move [rows]                time, bytes and syncs of the one-time move of such a
//                                           year in an older version's 4,096-byte pages to a new
//                                           file's page size
//
// cpu and disk drive the real provider, settings manager, tracker and store in this process
// with a fake clock, so an hour of samples takes a moment; every byte and sync SQLite makes
// is counted by a VFS that forwards to the default one. `process` shows what the kernel
// counts over real time (write_bytes): a block of the page cache each time it turns dirty, so
// a page written again after a sync or a write-back counts again, and a page written into a
// large block counts as the whole block. The files go into a folder made in the current
// directory, which must be on a disk (a tmpfs counts nothing).

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sqlite3.h>

#include "counting_vfs.h"
#include "database/sqlite.h"
#include "synthetic_sessions.h"
#include "tracker/session_tracker.h"
#include "utils/paths.h"
#include "utils/settings.h"
#include "utils/time.h"
#include "window_state.h"

extern char** environ;

namespace {

using namespace lumivane;
namespace fs = std::filesystem;

// The dashboard's read indexes beyond the store's own, as it creates them when it starts.
void make_dashboard_indexes(sqlite::Connection& db) {
    db.exec(schema::kCreateDurationIndex);
    db.exec(schema::create_unbounded_index());
}

constexpr double kInterval = 3.0;
constexpr int kSamplesPerHour = 1200;
constexpr int kSamplesPerTitle = 4; // a title change every 12 s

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

// One figure of /proc/self/io, `field` with its colon ("write_bytes:").
long long own_io(std::string_view field) {
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == field) {
            return value;
        }
    }
    return 0;
}

long long storage_write_bytes() {
    return own_io("write_bytes:");
}

fs::path make_folder() {
    std::string pattern = (fs::current_path() / "bench-daemon-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    constexpr long kTmpfsMagic = 0x01021994;
    struct statfs fs_info {};
    if (::statfs(pattern.c_str(), &fs_info) == 0 && static_cast<long>(fs_info.f_type) == kTmpfsMagic) {
        std::fprintf(stderr, "note: %s is on a tmpfs, where nothing reaches a disk (write_bytes stay 0)\n",
                     pattern.c_str());
    }
    return pattern;
}

// A year's file out of the page cache, as after a reboot: the store's reads at start (in the
// order of its trees) then bring in what it needs in small blocks of memory. With `read_through`
// the file is read once from start to end, as a backup program or a copy does: read-ahead then
// keeps it in large blocks, and the kernel counts a later write of a single page as the whole
// block turned dirty in write_bytes, although only the changed 4 KiB go to the disk.
void prepare_year_file(const fs::path& path, bool read_through) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror("open");
        return;
    }
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buffer(1 << 20);
    while (read_through && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

void write_text(const fs::path& path, const std::string& text) {
    const fs::path temp = path.string() + ".tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temp, path);
}

std::string state_json(const std::string& title) {
    return R"({"app": "firefox", "title": ")" + title + R"("})";
}

// Samples the window-state file once per "3 seconds" of a fake clock, as the loop does.
constexpr const char* kRigStart = "2024-05-01T09:00:00Z";

struct Rig {
    explicit Rig(const fs::path& dir, SQLiteSessionStore::Journal journal, int exclusions)
        : now(std::make_shared<DateTime>(*parse_timestamp(kRigStart))), state_path(dir / "state.json"),
          provider(state_path), store(dir / "lumivane.db", journal), settings(dir / "settings.json", clock()),
          tracker(store, 10.0, settings, clock()) {
        write_text(state_path, state_json("notes.txt - Text Editor"));
        for (int i = 0; i < exclusions; ++i) {
            settings.add_excluded_application("Excluded App " + std::to_string(i));
        }
        store.initialize();
        store.recover_open_sessions(*now);
        tracker.set_sample_interval(kInterval);
    }
    Clock clock() const {
        return [n = now] { return *n; };
    }
    // What the service loop does per sample, without its wait.
    void sample() {
        const auto result = provider.get_window_state();
        if (result.state) {
            tracker.process_window_state(*result.state);
        } else {
            tracker.process_idle_tick();
        }
        store.look_after_files(*now);
        store.checkpoint_if_due(*now);
        *now = now->plus_seconds(kInterval);
    }

    std::shared_ptr<DateTime> now;
    fs::path state_path;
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
        fs::create_directories(sub);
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
    fs::remove_all(dir);
    std::fprintf(stderr, "samples per run:                      %d (unchanged window: one heartbeat each)\n", kSamples);
    std::fprintf(stderr, "CPU per sample, no exclusions:        %.1f us (back to back, no time asleep)\n",
                 per_sample[0]);
    std::fprintf(stderr, "CPU per sample, 20 exclusion entries: %.1f us\n", per_sample[1]);
    std::fprintf(stderr, "peak resident memory:                 %.2f MiB\n",
                 static_cast<double>(peak_rss_kib()) / 1024);
    return 0;
}

int run_disk(bool titles, SQLiteSessionStore::Journal journal, bool year, int page_size, bool read_through) {
    bench::install_counting_vfs();
    const auto dir = make_folder();
    if (year) {
        // The indexes are deeper and their leaves full: a change touches the pages a
        // long-time user's file has, not the few of a new one.
        bench::SyntheticOptions options;
        options.now = *parse_timestamp(kRigStart);
        options.page_size = page_size;
        bench::build_synthetic_database(dir / "lumivane.db", options);
        prepare_year_file(dir / "lumivane.db", read_through);
    }
    bench::FileCounts before;
    long long storage_before = 0;
    {
        Rig rig(dir, journal, 0);
        if (titles) {
            sqlite::Connection dashboard(dir / "lumivane.db");
            make_dashboard_indexes(dashboard);
        }
        rig.sample(); // the session starts; the tracked hour follows
        before = bench::file_counts();
        storage_before = storage_write_bytes();
        for (int i = 1; i <= kSamplesPerHour; ++i) {
            if (titles && i % kSamplesPerTitle == 0) {
                // The extension's writes are not the daemon's.
                const long long extension_before = storage_write_bytes();
                write_text(rig.state_path, state_json("Tab " + std::to_string(i / kSamplesPerTitle) + " - Firefox"));
                storage_before += storage_write_bytes() - extension_before;
            }
            rig.sample();
        }
        rig.store.close();
    }
    const bench::FileCounts after = bench::file_counts();
    const long long storage_after = storage_write_bytes();
    std::int64_t final_page_size = 0;
    {
        sqlite::Connection db(dir / "lumivane.db");
        final_page_size = db.query_int("PRAGMA page_size");
    }
    fs::remove_all(dir);
    std::fprintf(stderr, "scenario:                     %s\n",
                 titles ? "a title change every 12 s, the dashboard's read indexes present"
                        : "an unchanged window (one heartbeat per sample)");
    std::fprintf(stderr, "database:                     %s%s\n",
                 year ? "a year of data (1,000,000 rows) before the hour" : "new",
                 year && read_through ? ", read through once before the start" : "");
    std::fprintf(stderr, "page size:                    %lld bytes (every commit appends whole pages to the log)\n",
                 static_cast<long long>(final_page_size));
    std::fprintf(stderr, "journal:                      %s\n",
                 journal == SQLiteSessionStore::Journal::WriteAheadLog ? "WAL, synchronous=NORMAL"
                                                                       : "rollback (SQLite default)");
    std::fprintf(stderr, "samples:                      %d (one tracked hour at 3 s), then the stop\n",
                 kSamplesPerHour);
    std::fprintf(stderr, "bytes written by SQLite:      %.2f MB per tracked hour\n",
                 static_cast<double>(after.bytes - before.bytes) / 1e6);
    std::fprintf(stderr, "  into the write-ahead log:   %.2f MB\n",
                 static_cast<double>(after.log_bytes - before.log_bytes) / 1e6);
    std::fprintf(stderr, "  into the database file:     %.2f MB (checkpoints)\n",
                 static_cast<double>(after.database_bytes - before.database_bytes) / 1e6);
    std::fprintf(stderr, "write calls:                  %lld\n", static_cast<long long>(after.writes - before.writes));
    std::fprintf(stderr, "syncs:                        %lld per tracked hour\n",
                 static_cast<long long>(after.syncs - before.syncs));
    std::fprintf(stderr,
                 "pages turned dirty:           %.2f MB (write_bytes in a moment; over real time see process)\n",
                 static_cast<double>(storage_after - storage_before) / 1e6);
    return 0;
}

// --- Real processes ---------------------------------------------------------

fs::path daemon_program() {
    return executable_path().parent_path() / "lumivane";
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& data_home, const fs::path& out) {
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data_home.string()};
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("XDG_DATA_HOME=")) {
            env.emplace_back(*e);
        }
    }
    std::vector<std::string> argv_text = args;
    std::vector<char*> argv, envp;
    for (auto& a : argv_text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct ProcessFigures {
    double cpu_ns = 0;         // time on a CPU
    long long switches = 0;    // times it was put to sleep and woken, or preempted
    long peak_kib = 0;         // VmHWM
    long resident_kib = 0;     // VmRSS
    long long write_bytes = 0; // pages of the page cache it turned dirty (what the disk is sent)
    long long wchar = 0;       // bytes it handed to write calls
};

ProcessFigures read_process(pid_t pid) {
    ProcessFigures f;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream sched(base + "/schedstat");
    sched >> f.cpu_ns;
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream in(line);
        std::string key;
        long long value = 0;
        in >> key >> value;
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            f.switches += value;
        } else if (key == "VmHWM:") {
            f.peak_kib = static_cast<long>(value);
        } else if (key == "VmRSS:") {
            f.resident_kib = static_cast<long>(value);
        }
    }
    std::ifstream io(base + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "write_bytes:") {
            f.write_bytes = value;
        } else if (key == "wchar:") {
            f.wchar = value;
        }
    }
    return f;
}

bool file_contains(const fs::path& path, const std::string& text) {
    std::ifstream in(path);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

bool wait_for_text(const fs::path& path, const std::string& text, double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (std::chrono::steady_clock::now() < end) {
        if (file_contains(path, text)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The floor: a bare tracker that does the daemon's reads and writes per sample (read the
// window-state file, look at the settings file, write the heartbeat, or at a changed window
// close the row and open the next in one transaction, copy the log into the database once a
// minute) and sleeps once.
std::atomic<bool> g_floor_stop{false};
extern "C" void floor_stop(int) {
    g_floor_stop = true;
}

std::string utc_stamp_now() {
    char stamp[40];
    const time_t t = time(nullptr);
    struct tm utc {};
    gmtime_r(&t, &utc);
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return stamp;
}

int run_floor(const fs::path& data) {
    struct sigaction action {};
    action.sa_handler = floor_stop;
    sigaction(SIGINT, &action, nullptr);
    sqlite3* db = nullptr;
    sqlite3_open((data / "lumivane.db").c_str(), &db);
    const std::string setup = "PRAGMA page_size=" + std::to_string(schema::kNewFilePageSize) +
                              "; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
    sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, std::string(schema::kCreateTable).c_str(), nullptr, nullptr, nullptr);
    // A year of data has its open row.
    sqlite3_exec(db,
                 "UPDATE app_sessions SET end_time = last_heartbeat_time, duration_seconds = 0 "
                 "WHERE end_time IS NULL",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, std::string(schema::kInsertOpen).c_str(), -1, &insert, nullptr);
    sqlite3_stmt* heartbeat = nullptr;
    sqlite3_prepare_v2(db, std::string(schema::kUpdateHeartbeat).c_str(), -1, &heartbeat, nullptr);
    sqlite3_stmt* end = nullptr;
    sqlite3_prepare_v2(db, std::string(schema::kUpdateEnd).c_str(), -1, &end, nullptr);
    const auto open_row = [&](const std::string& stamp) {
        sqlite3_bind_text(insert, 1, "firefox", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, "x", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, stamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, stamp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        return sqlite3_last_insert_rowid(db);
    };
    sqlite3_int64 id = open_row(utc_stamp_now());
    time_t started = time(nullptr);
    std::puts("floor tracking");
    std::fflush(stdout);
    const std::string state = (data / "current_window.json").string();
    const std::string settings = (data / "settings.json").string();
    std::string last_state;
    for (int sample = 1; !g_floor_stop; ++sample) {
        char buffer[4096];
        std::size_t n = 0;
        if (std::FILE* f = std::fopen(state.c_str(), "rb")) {
            n = std::fread(buffer, 1, sizeof buffer - 1, f);
            std::fclose(f);
        }
        buffer[n] = '\0';
        struct stat st {};
        stat(settings.c_str(), &st);
        if (std::strstr(buffer, "\"app\"") != nullptr) {
            const std::string stamp = utc_stamp_now();
            if (!last_state.empty() && last_state != buffer) {
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                sqlite3_bind_text(end, 1, stamp.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(end, 2, static_cast<sqlite3_int64>(time(nullptr) - started));
                sqlite3_bind_text(end, 3, stamp.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(end, 4, id);
                sqlite3_step(end);
                sqlite3_reset(end);
                id = open_row(stamp);
                started = time(nullptr);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            } else {
                sqlite3_bind_text(heartbeat, 1, stamp.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(heartbeat, 2, id);
                sqlite3_step(heartbeat);
                sqlite3_reset(heartbeat);
            }
            last_state = buffer;
        }
        if (sample % 20 == 0) {
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        const timespec pause{3, 0};
        nanosleep(&pause, nullptr); // a stop cuts it short
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(heartbeat);
    sqlite3_finalize(end);
    sqlite3_close(db);
    return 0;
}

void prepare_data(const fs::path& data_home) {
    const fs::path data = data_home / "lumivane";
    fs::create_directories(data);
    write_text(data / "current_window.json", state_json("notes.txt - Text Editor"));
}

struct ProcessOptions {
    double seconds = 90;
    bool titles = false; // a title change every 12 s
    bool year = false;   // both start on the same year of data
    int page_size = schema::kNewFilePageSize;
    bool read_through = false;
};

double per_hour(long long bytes, double seconds) {
    return static_cast<double>(bytes) / 1e6 * 3600.0 / seconds;
}

int run_process(const ProcessOptions& options) {
    const auto dir = make_folder();
    prepare_data(dir / "daemon");
    prepare_data(dir / "floor");
    if (options.year) {
        const fs::path daemon_db = dir / "daemon" / "lumivane" / "lumivane.db";
        bench::SyntheticOptions synthetic;
        synthetic.page_size = options.page_size;
        bench::build_synthetic_database(daemon_db, synthetic);
        {
            sqlite::Connection db(daemon_db);
            make_dashboard_indexes(db);
        }
        const fs::path floor_db = dir / "floor" / "lumivane" / "lumivane.db";
        fs::copy_file(daemon_db, floor_db);
        prepare_year_file(daemon_db, options.read_through);
        prepare_year_file(floor_db, options.read_through);
    }
    const fs::path daemon_log = dir / "daemon.log";
    const fs::path floor_log = dir / "floor.log";
    const pid_t daemon = spawn({daemon_program().string()}, dir / "daemon", daemon_log);
    const pid_t floor =
        spawn({executable_path().string(), "floor", (dir / "floor" / "lumivane").string()}, dir / "floor", floor_log);
    if (!wait_for_text(daemon_log, "Session started", 300) || !wait_for_text(floor_log, "floor tracking", 10)) {
        std::fprintf(stderr, "the daemon or the floor did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(4)); // past start-up and the first samples
    const ProcessFigures d0 = read_process(daemon);
    const ProcessFigures f0 = read_process(floor);
    const auto measure_start = std::chrono::steady_clock::now();
    const auto measure_end = measure_start + std::chrono::duration<double>(options.seconds);
    for (int change = 1;; ++change) {
        const auto next = options.titles ? measure_start + std::chrono::seconds(12 * change) : measure_end;
        std::this_thread::sleep_until(std::min(next, measure_end));
        if (next >= measure_end) {
            break;
        }
        const std::string state = state_json("Tab " + std::to_string(change) + " - Firefox");
        write_text(dir / "daemon" / "lumivane" / "current_window.json", state);
        write_text(dir / "floor" / "lumivane" / "current_window.json", state);
    }
    const ProcessFigures d1 = read_process(daemon);
    const ProcessFigures f1 = read_process(floor);

    const auto stop_sent = std::chrono::steady_clock::now();
    kill(daemon, SIGINT);
    const int daemon_code = wait_exit(daemon);
    const double stop_latency = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop_sent).count();
    kill(floor, SIGINT);
    wait_exit(floor);
    fs::remove_all(dir);

    const double seconds = options.seconds;
    const double samples = seconds / kInterval;
    const double daemon_cpu = (d1.cpu_ns - d0.cpu_ns) / samples / 1e3;
    const double floor_cpu = (f1.cpu_ns - f0.cpu_ns) / samples / 1e3;
    std::fprintf(stderr, "scenario:                     %s, %s\n",
                 options.titles ? "a title change every 12 s" : "an unchanged window",
                 options.year ? "a year of data (1,000,000 rows, the dashboard's read indexes)" : "new databases");
    if (options.year) {
        std::fprintf(stderr, "page size:                    %d bytes at the start%s\n", options.page_size,
                     options.read_through ? ", the file read through once before" : "");
    }
    std::fprintf(stderr, "measured:                     %.0f s, about %.0f samples of each at 3 s\n", seconds, samples);
    std::fprintf(stderr, "daemon CPU per sample:        %.0f us (with the time asleep)\n", daemon_cpu);
    std::fprintf(stderr, "floor CPU per sample:         %.0f us\n", floor_cpu);
    std::fprintf(stderr, "ratio to the floor:           %.2f\n", daemon_cpu / floor_cpu);
    std::fprintf(stderr, "daemon wake-ups per sample:   %.1f\n",
                 static_cast<double>(d1.switches - d0.switches) / samples);
    std::fprintf(stderr, "floor wake-ups per sample:    %.1f\n",
                 static_cast<double>(f1.switches - f0.switches) / samples);
    std::fprintf(stderr,
                 "daemon bytes to the disk:     %.2f MB per tracked hour (write_bytes; %.2f MB written: wchar)\n",
                 per_hour(d1.write_bytes - d0.write_bytes, seconds), per_hour(d1.wchar - d0.wchar, seconds));
    std::fprintf(stderr,
                 "floor bytes to the disk:      %.2f MB per tracked hour (write_bytes; %.2f MB written: wchar)\n",
                 per_hour(f1.write_bytes - f0.write_bytes, seconds), per_hour(f1.wchar - f0.wchar, seconds));
    std::fprintf(stderr, "daemon peak resident memory:  %.2f MiB (now %.2f MiB)\n", d1.peak_kib / 1024.0,
                 d1.resident_kib / 1024.0);
    std::fprintf(stderr, "daemon stop after SIGINT:     %.3f s, exit code %d\n", stop_latency, daemon_code);
    return 0;
}

// Starts the real daemon on `data_home` and reads its peak memory once it has taken its
// first sample (start-up, backup, recovery and the first session are then behind it).
void measure_start(const fs::path& data_home, const char* label) {
    const fs::path log = data_home / "daemon.log";
    const auto started = std::chrono::steady_clock::now();
    const pid_t daemon = spawn({daemon_program().string()}, data_home, log);
    if (!wait_for_text(log, "Session started", 300)) {
        std::fprintf(stderr, "%s: the daemon did not start tracking\n", label);
        kill(daemon, SIGKILL);
        wait_exit(daemon);
        return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const ProcessFigures f = read_process(daemon);
    kill(daemon, SIGINT);
    const int code = wait_exit(daemon);
    std::fprintf(stderr, "%-26s peak %.2f MiB, first sample after %.2f s, exit code %d\n", label, f.peak_kib / 1024.0,
                 seconds, code);
}

int run_start(std::int64_t rows) {
    const auto dir = make_folder();
    prepare_data(dir / "empty");
    prepare_data(dir / "year");
    bench::SyntheticOptions options;
    options.rows = rows;
    const auto built = bench::build_synthetic_database(dir / "year" / "lumivane" / "lumivane.db", options);
    {
        sqlite::Connection db(dir / "year" / "lumivane" / "lumivane.db");
        make_dashboard_indexes(db);
    }
    std::fprintf(stderr, "year of data:               %lld rows, %.1f MB\n", static_cast<long long>(built.rows),
                 static_cast<double>(fs::file_size(dir / "year" / "lumivane" / "lumivane.db")) / 1e6);
    measure_start(dir / "empty", "empty database:");
    measure_start(dir / "year", "year of data:");
    fs::remove_all(dir);
    return 0;
}

long long cancelled_write_bytes() {
    return own_io("cancelled_write_bytes:");
}

// The one-time move of an older version's year of data (4,096-byte pages) to a new file's
// pages, as the daemon makes it at its first moment without an open session: the rolling
// backup, then the rewrite.
int run_move(std::int64_t rows) {
    bench::install_counting_vfs();
    const auto dir = make_folder();
    const fs::path path = dir / "lumivane.db";
    bench::SyntheticOptions options;
    options.rows = rows;
    options.page_size = 4096;
    bench::build_synthetic_database(path, options);
    {
        sqlite::Connection db(path);
        make_dashboard_indexes(db);
    }
    prepare_year_file(path, false);
    SQLiteSessionStore store(path);
    store.initialize(SQLiteSessionStore::Backup::Keep);
    const double size_before = static_cast<double>(fs::file_size(path));
    const bench::FileCounts before = bench::file_counts();
    const long long storage_before = storage_write_bytes();
    const long long cancelled_before = cancelled_write_bytes();
    const auto started = std::chrono::steady_clock::now();
    const auto result = store.move_to_smaller_pages();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const bench::FileCounts after = bench::file_counts();
    const long long storage_after = storage_write_bytes();
    const long long cancelled_after = cancelled_write_bytes();
    const std::int64_t page_size = sqlite::Connection(path).query_int("PRAGMA page_size");
    const double size_after = static_cast<double>(fs::file_size(path));
    store.close();
    fs::remove_all(dir);
    std::fprintf(stderr, "year of data:                 %lld rows, %.1f MB in 4,096-byte pages\n",
                 static_cast<long long>(rows), size_before / 1e6);
    std::fprintf(stderr, "afterwards:                   %.1f MB in %lld-byte pages (%s)\n", size_after / 1e6,
                 static_cast<long long>(page_size),
                 result == SQLiteSessionStore::PageMove::Moved ? "moved" : "not moved");
    std::fprintf(stderr, "time:                         %.2f s, no session open meanwhile\n", seconds);
    std::fprintf(stderr, "bytes written by SQLite:      %.1f MB (backup, journal, temporary copy, the file)\n",
                 static_cast<double>(after.bytes - before.bytes) / 1e6);
    std::fprintf(stderr, "syncs:                        %lld\n", static_cast<long long>(after.syncs - before.syncs));
    std::fprintf(stderr,
                 "pages turned dirty:           %.1f MB (write_bytes; %.1f MB of it cancelled: files deleted first)\n",
                 static_cast<double>(storage_after - storage_before) / 1e6,
                 static_cast<double>(cancelled_after - cancelled_before) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "cpu";
    if (mode == "floor" && argc > 2) {
        return run_floor(argv[2]);
    }
    if (mode == "process") {
        ProcessOptions options;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "titles") {
                options.titles = true;
            } else if (arg == "year") {
                options.year = true;
            } else if (arg == "4096") {
                options.page_size = 4096;
            } else if (arg == "readthrough") {
                options.read_through = true;
            } else {
                options.seconds = std::atof(arg.c_str());
            }
        }
        return run_process(options);
    }
    if (mode == "start") {
        return run_start(argc > 2 ? std::atoll(argv[2]) : 1'000'000);
    }
    if (mode == "move") {
        quiet();
        return run_move(argc > 2 ? std::atoll(argv[2]) : 1'000'000);
    }
    quiet();
    if (mode == "cpu") {
        return run_cpu();
    }
    if (mode == "disk") {
        bool titles = false;
        bool year = false;
        int page_size = schema::kNewFilePageSize;
        bool read_through = false;
        auto journal = SQLiteSessionStore::Journal::WriteAheadLog;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            titles = titles || arg == "titles";
            year = year || arg == "year";
            page_size = arg == "4096" ? 4096 : page_size;
            read_through = read_through || arg == "readthrough";
            if (arg == "rollback") {
                journal = SQLiteSessionStore::Journal::Rollback;
            }
        }
        return run_disk(titles, journal, year, page_size, read_through);
    }
    std::fprintf(stderr,
                 "usage: bench_daemon [cpu | disk [steady|titles] [wal|rollback] [year [4096] [readthrough]] |\n"
                 "                     process [seconds] [titles] [year [4096] [readthrough]] | start [rows] |\n"
                 "                     move [rows]]\n");
    return 2;
}

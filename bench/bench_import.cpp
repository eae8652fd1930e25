// Times the Settings page's "Import JSON" on the export of a synthetic year of heavy use, while a
// writer does what the daemon does on the same database through the daemon's own store: a
// heartbeat every 3 seconds and a change of window every 12. Prints the import's time into an
// empty database and again when every row is stored already, the longest the import held the
// write lock (one chunk), and the writer's longest wait for one write and any write refused.
// Since the daemon writes only a few times during an import, a probe beside it writes every
// 100 ms (one short transaction each, with the daemon's busy time-out) for more samples. Last,
// how soon an import returns when asked to stop halfway through reading and through storing.
//
//   bench_import [rows]
// Everything lives in a temporary folder that the program removes when it is done.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include "database/session_archive.h"
#include "database/sqlite.h"
#include "synthetic_sessions.h"

namespace {

using namespace lumivane;
using SteadyClock = std::chrono::steady_clock;

constexpr double kImportTargetEmptyS = 60.0;
constexpr double kImportTargetStoredS = 30.0;
constexpr double kWriteTargetMs = 1000.0;

double seconds_since(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The daemon's writes in real time, each timed from the call to its return.
class DaemonWriter {
public:
    explicit DaemonWriter(const std::filesystem::path& path) : m_store(path) {
        m_store.initialize(SQLiteSessionStore::Backup::Keep);
        m_open = m_store.start_session("code", "main.cpp", to_storage_timestamp(now_utc()));
        m_thread = std::thread([this] { run(); });
    }
    ~DaemonWriter() {
        {
            std::scoped_lock lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    struct Figures {
        int writes = 0;
        int refused = 0;
        double longest_ms = 0;
    };
    // What was measured since the last call.
    Figures take() {
        std::scoped_lock lock(m_mutex);
        return std::exchange(m_figures, {});
    }

private:
    static constexpr auto kSample = std::chrono::seconds(3);
    static constexpr int kSamplesPerSwitch = 4;

    void run() {
        std::unique_lock lock(m_mutex);
        for (int sample = 1;; ++sample) {
            if (m_wake.wait_for(lock, kSample, [this] { return m_quit; })) {
                return;
            }
            lock.unlock();
            const DateTime now = now_utc();
            const std::string at = to_storage_timestamp(now);
            const auto started = SteadyClock::now();
            bool refused = false;
            try {
                if (sample % kSamplesPerSwitch == 0) {
                    m_open = m_store.switch_session(m_open, at, 12, sample % 8 == 0 ? "firefox" : "code", "title", at);
                } else {
                    m_store.record_heartbeat(m_open, at);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "write refused: %s\n", e.what());
                refused = true;
            }
            const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
            lock.lock();
            ++m_figures.writes;
            m_figures.refused += refused ? 1 : 0;
            m_figures.longest_ms = std::max(m_figures.longest_ms, ms);
        }
    }

    SQLiteSessionStore m_store;
    std::int64_t m_open = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    Figures m_figures;
    std::thread m_thread;
};

// A write every 100 ms into a table of its own: the same write lock as the daemon's rows.
class LockProbe {
public:
    explicit LockProbe(const std::filesystem::path& path) : m_db(path, sqlite::Connection::Mode::ReadWrite) {
        m_db.busy_timeout(5000);
        m_db.exec("PRAGMA synchronous=NORMAL"); // as the daemon's store
        m_db.exec("CREATE TABLE IF NOT EXISTS bench_probe (at TEXT)");
        m_insert = m_db.prepare("INSERT INTO bench_probe VALUES (?)");
        m_thread = std::thread([this] { run(); });
    }
    ~LockProbe() {
        m_quit = true;
        m_thread.join();
    }
    struct Figures {
        DaemonWriter::Figures writes;
        double longest_lock_wait_ms = 0; // of the write: the wait for the lock alone
    };
    Figures take() {
        std::scoped_lock lock(m_mutex);
        return std::exchange(m_figures, {});
    }

private:
    void run() {
        while (!m_quit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto started = SteadyClock::now();
            double lock_ms = 0;
            bool refused = false;
            try {
                m_db.exec("BEGIN IMMEDIATE");
                lock_ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
                m_insert.reset();
                m_insert.bind(1, to_storage_timestamp(now_utc())).run();
                m_db.exec("COMMIT");
            } catch (const sqlite::Error&) {
                refused = true;
                try {
                    m_db.exec("ROLLBACK");
                } catch (const sqlite::Error&) {
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
            std::scoped_lock lock(m_mutex);
            ++m_figures.writes.writes;
            m_figures.writes.refused += refused ? 1 : 0;
            m_figures.writes.longest_ms = std::max(m_figures.writes.longest_ms, ms);
            m_figures.longest_lock_wait_ms = std::max(m_figures.longest_lock_wait_ms, lock_ms);
        }
    }

    sqlite::Connection m_db;
    sqlite::Statement m_insert;
    std::atomic<bool> m_quit = false;
    std::mutex m_mutex;
    Figures m_figures;
    std::thread m_thread;
};

struct ImportFigures {
    SessionImportResult result;
    double seconds = 0;
    double longest_chunk_ms = 0; // from one progress report of the storing to the next
};

ImportFigures timed_import(const std::filesystem::path& database, const std::filesystem::path& file) {
    ImportFigures figures;
    auto chunk_started = SteadyClock::now();
    ArchiveControl control;
    control.progress = [&](const ArchiveProgress& p) {
        if (p.step != ArchiveProgress::Step::StoringSessions) {
            return;
        }
        const auto now = SteadyClock::now();
        if (p.done > 0) {
            figures.longest_chunk_ms = std::max(figures.longest_chunk_ms,
                                                std::chrono::duration<double, std::milli>(now - chunk_started).count());
        }
        chunk_started = now;
    };
    const auto started = SteadyClock::now();
    figures.result = import_sessions_json(database, file, now_utc(), control);
    figures.seconds = seconds_since(started);
    return figures;
}

void print_writes(const char* name, const DaemonWriter::Figures& w) {
    std::printf("%-22s %8.1f ms  target %4.0f ms %-6s over %d writes, %d refused\n", name, w.longest_ms, kWriteTargetMs,
                w.longest_ms <= kWriteTargetMs && w.refused == 0 ? "ok" : "MISSED", w.writes, w.refused);
}

void print_import(const char* name, const ImportFigures& f, double target_s, const DaemonWriter::Figures& w,
                  const LockProbe::Figures& probe) {
    std::printf("%-22s %8.2f s   target %4.0f s %-6s added %lld, skipped %lld%s\n", name, f.seconds, target_s,
                f.seconds <= target_s ? "ok" : "MISSED", static_cast<long long>(f.result.added),
                static_cast<long long>(f.result.skipped), f.result.error ? (" ERROR " + *f.result.error).c_str() : "");
    std::printf("%-22s %8.1f ms  (longest chunk: its check, its write and the pause after it)\n", "",
                f.longest_chunk_ms);
    print_writes("  writer's longest wait", w);
    print_writes("  probe's longest write", probe.writes);
    std::printf("%-22s %8.1f ms  (of which the wait for the lock)\n", "", probe.longest_lock_wait_ms);
}

// How soon an import returns once asked to stop (as when the dashboard quits) at `step`, half
// way through it.
double stop_ms(const std::filesystem::path& database, const std::filesystem::path& file, ArchiveProgress::Step step) {
    std::atomic<bool> stop = false;
    SteadyClock::time_point asked;
    ArchiveControl control;
    control.stop = &stop;
    control.progress = [&](const ArchiveProgress& p) {
        if (!stop && p.step == step && p.total > 0 && p.done * 2 >= p.total) {
            asked = SteadyClock::now();
            stop = true;
        }
    };
    const SessionImportResult result = import_sessions_json(database, file, now_utc(), control);
    if (!result.stopped) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - asked).count();
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    bench::SyntheticOptions options;
    if (argc >= 2) {
        options.rows = std::atoll(argv[1]);
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumivane-bench-import-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto source = dir / "year.db";
    const auto file = dir / "sessions.json";
    const auto target = dir / "lumivane.db";

    auto started = SteadyClock::now();
    const bench::SyntheticDatabase built = bench::build_synthetic_database(source, options);
    std::printf("synthetic year          %lld rows, %lld titles, built in %.1f s\n", static_cast<long long>(built.rows),
                static_cast<long long>(built.distinct_titles), seconds_since(started));
    started = SteadyClock::now();
    const SessionExportResult exported = export_sessions_json(source, file, now_utc());
    if (exported.error) {
        std::fprintf(stderr, "export failed: %s\n", exported.error->c_str());
        return 1;
    }
    std::printf("export                 %8.2f s   %lld sessions, %.1f MB of JSON\n", seconds_since(started),
                static_cast<long long>(exported.sessions), static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    std::filesystem::remove(source);

    {
        // The dashboard's read indexes, as on a database the dashboard has opened.
        {
            SQLiteSessionStore store(target);
            store.initialize(SQLiteSessionStore::Backup::Keep);
        }
        {
            sqlite::Connection db(target);
            db.exec(schema::kCreateDurationIndex);
            db.exec(schema::create_unbounded_index());
        }
        DaemonWriter writer(target);
        LockProbe probe(target);
        const ImportFigures empty = timed_import(target, file);
        print_import("import, empty database", empty, kImportTargetEmptyS, writer.take(), probe.take());
        const ImportFigures stored = timed_import(target, file);
        print_import("import, all stored", stored, kImportTargetStoredS, writer.take(), probe.take());
    }
    {
        const auto fresh = dir / "fresh.db";
        {
            SQLiteSessionStore store(fresh);
            store.initialize(SQLiteSessionStore::Backup::Keep);
        }
        std::printf("stop while reading     %8.1f ms  target 1000 ms (from the request to the return)\n",
                    stop_ms(fresh, file, ArchiveProgress::Step::ReadingFile));
        std::printf("stop while storing     %8.1f ms  target 1000 ms\n",
                    stop_ms(fresh, file, ArchiveProgress::Step::StoringSessions));
    }
    std::printf("peak memory            %8.1f MiB\n", peak_rss_mib());
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}

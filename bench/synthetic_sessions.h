#pragma once

// Builds a synthetic session database of heavy use for the benchmarks, in the shape the
// daemon writes: every day a waking stretch of about 16 hours filled with non-overlapping
// sessions (the next one starting at the instant the last one ended, now and then after an
// idle gap), lengths that follow the 3-second sampling, a late night now and then that runs
// across midnight, thousands of browser and editor titles, and at most one open row: the
// current one, with a fresh heartbeat. SyntheticDaemon then goes on writing like the daemon.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "utils/local_time.h"
#include "utils/time.h"

#include <unistd.h>

namespace lumivane::bench {

// 15:30 local time on a fixed Wednesday: today holds a realistic part of a day.
inline DateTime default_bench_now() {
    const Date day(2026, 11, 18);
    const std::int32_t offset = local_offset_at(start_of_day(day, 0).plus_seconds(12 * 3600.0));
    return start_of_day(day, offset).plus_seconds(15.5 * 3600.0).to_utc();
}

struct SyntheticOptions {
    std::int64_t rows = 1'000'000; // about this many over the whole run of days
    int days = 365;                // the last day is today, cut at `now`
    std::uint32_t seed = 20261118;
    DateTime now = default_bench_now();
    int page_size = schema::kNewFilePageSize; // 4,096 for a file made before the store chose its own
};

struct SyntheticDatabase {
    std::int64_t rows = 0;
    std::int64_t distinct_titles = 0;
    DateTime first_start;
    DateTime now;
};

namespace detail {

struct AppShape {
    std::string_view id;
    double weight; // share of the sessions
    int titles;    // distinct window titles over the year
};

// Browsers and editors first, with thousands of titles; then a long tail.
inline constexpr std::array<AppShape, 40> kApplications = {{
    {"firefox", 22, 3000},
    {"code", 16, 1500},
    {"google-chrome", 10, 2000},
    {"org.gnome.Terminal", 8, 300},
    {"slack", 6, 60},
    {"org.gnome.Nautilus", 4, 200},
    {"spotify", 3, 40},
    {"discord", 3, 40},
    {"obsidian", 3, 300},
    {"thunderbird", 3, 400},
    {"telegram-desktop", 2, 30},
    {"libreoffice-writer", 2, 100},
    {"org.gnome.TextEditor", 2, 150},
    {"jetbrains-pycharm", 2, 400},
    {"zoom", 1, 10},
    {"org.gnome.Settings", 1, 15},
    {"gimp", 1, 40},
    {"inkscape", 1, 40},
    {"vlc", 1, 60},
    {"steam", 1, 20},
    {"signal", 1, 10},
    {"org.gnome.Calculator", 0.5, 1},
    {"brave-browser", 0.5, 200},
    {"kitty", 0.5, 50},
    {"org.gnome.Papers", 0.5, 80},
    {"evince", 0.5, 80},
    {"blender", 0.5, 20},
    {"krita", 0.5, 20},
    {"audacity", 0.5, 20},
    {"org.gnome.Calendar", 0.5, 3},
    {"chromium", 0.5, 150},
    {"teams", 0.5, 20},
    {"whatsapp", 0.5, 20},
    {"sublime_text", 0.5, 100},
    {"org.gnome.Console", 0.5, 30},
    {"libreoffice-calc", 0.5, 60},
    {"keepassxc", 0.3, 5},
    {"transmission-gtk", 0.3, 5},
    {"org.gnome.Loupe", 0.3, 60},
    {"emacs", 0.3, 80},
}};

inline constexpr std::array<std::string_view, 16> kTitleWords = {
    "Inbox",  "Project plan", "Release notes", "main.cpp",  "Budget 2026", "Meeting",      "Review", "Design doc",
    "Search", "Playlist",     "Chat",          "Dashboard", "Issue",       "Pull request", "Wiki",   "Notes",
};

inline std::string title_for(std::size_t app, int index) {
    std::string title(kTitleWords[(app * 7 + static_cast<std::size_t>(index)) % kTitleWords.size()]);
    title += " #";
    title += std::to_string(index);
    title += " - ";
    title += kApplications[app].id;
    return title;
}

// Sessions of one application and title, drawn to fill a stretch of waking time.
class SessionSource {
public:
    explicit SessionSource(std::uint32_t seed) : m_rng(seed) {
        std::vector<double> weights;
        for (const AppShape& a : kApplications) {
            weights.push_back(a.weight);
        }
        m_pick_app = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
    }

    struct Session {
        std::size_t app;
        int title;
        double length; // seconds
        double idle_after;
    };

    // Mean length about `mean_seconds`: whole sampling intervals of 3 s plus the jitter of
    // a real sample's time, a tail of long reads and calls, and an idle gap now and then.
    Session next(double mean_seconds) {
        Session s{};
        s.app = m_pick_app(m_rng);
        const int titles = kApplications[s.app].titles;
        // Zipf-like: a few titles most of the time, many once in a while.
        s.title = static_cast<int>(std::pow(static_cast<double>(titles), unit() * unit())) - 1;
        s.title = std::clamp(s.title, 0, titles - 1);
        const double u = unit();
        double length = 0;
        if (u < kLongShare) {
            length = 120.0 + unit() * 1080.0; // a long read or a call
        } else {
            const double mean_samples = std::max(1.0, (mean_seconds - kLongShare * 660.0) / (1 - kLongShare) / 3.0);
            const int samples = 1 + static_cast<int>(-std::log(1.0 - unit()) * (mean_samples - 0.5));
            length = samples * 3.0;
        }
        s.length = length + (unit() - 0.5) * 0.2;
        s.idle_after = unit() < 0.0015 ? 60.0 + unit() * 1800.0 : 0.0; // a few breaks a day
        return s;
    }

    double unit() { return m_unit(m_rng); }
    double normal(double mean, double sd) { return std::normal_distribution<double>(mean, sd)(m_rng); }

private:
    static constexpr double kLongShare = 0.004;

    std::mt19937_64 m_rng;
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
    std::discrete_distribution<std::size_t> m_pick_app;
};

inline void remove_database(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
}

} // namespace detail

// Writes the database at `path`, replacing any file there.
inline SyntheticDatabase build_synthetic_database(const std::filesystem::path& path, const SyntheticOptions& options) {
    detail::remove_database(path);
    sqlite::Connection db(path);
    db.exec("PRAGMA page_size=" + std::to_string(options.page_size));
    db.exec(schema::kCreateTable);
    db.exec(schema::kCreateSingleOpenIndex);
    db.exec(schema::kCreateTimesIndex);
    db.exec(schema::kCreateAppNameIndex);
    sqlite::Statement insert =
        db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
                   "last_heartbeat_time) VALUES (?, ?, ?, ?, ?, ?)");

    detail::SessionSource source(options.seed);
    std::vector<std::vector<bool>> seen(detail::kApplications.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        seen[i].assign(static_cast<std::size_t>(detail::kApplications[i].titles), false);
    }

    SyntheticDatabase result;
    result.now = options.now;
    const std::int32_t offset = local_offset_at(options.now);
    const Date today = date_in_offset(options.now, offset);
    const double now_s = options.now.unix_seconds();
    const double rows_per_day = static_cast<double>(options.rows) / options.days;

    sqlite::Transaction tx(db);
    for (int d = 0; d < options.days; ++d) {
        const Date day = today.plus_days(d - (options.days - 1));
        const double midnight = start_of_day(day, offset).unix_seconds();
        // Up around 07:00, asleep around 23:00; one night in six runs past midnight.
        double t = midnight + std::clamp(source.normal(7.0, 0.5), 5.5, 9.0) * 3600.0;
        const double bed_hour =
            source.unit() < 1.0 / 6 ? 24.0 + source.unit() * 1.5 : std::clamp(source.normal(22.8, 0.4), 22.0, 23.99);
        const double bed = midnight + bed_hour * 3600.0;
        const double mean = (bed - t) * 0.93 / rows_per_day; // about 7 % of the stretch is idle
        const bool is_today = d == options.days - 1;
        const double stop = is_today ? now_s : bed;
        while (t < stop) {
            const auto s = source.next(mean);
            seen[s.app][static_cast<std::size_t>(s.title)] = true;
            double end = t + s.length;
            const bool open = is_today && end >= stop;
            const DateTime start = DateTime::from_unix_seconds(t);
            if (result.rows == 0) {
                result.first_start = start;
            }
            insert.reset();
            insert.bind(1, detail::kApplications[s.app].id)
                .bind(2, detail::title_for(s.app, s.title))
                .bind(3, to_storage_timestamp(start));
            if (open) {
                insert.bind_null(4).bind_null(5).bind(6, to_storage_timestamp(options.now.plus_seconds(-1.5)));
            } else {
                end = std::min(end, stop);
                const DateTime end_time = DateTime::from_unix_seconds(end);
                const std::string end_text = to_storage_timestamp(end_time);
                insert.bind(4, end_text).bind(5, duration_seconds(start, end_time)).bind(6, end_text);
            }
            insert.run();
            ++result.rows;
            if (open) {
                break;
            }
            t = end + s.idle_after;
        }
    }
    tx.commit();
    db.exec("PRAGMA journal_mode=WAL"); // as the daemon keeps its file
    for (const auto& titles : seen) {
        result.distinct_titles += std::count(titles.begin(), titles.end(), true);
    }
    return result;
}

// The figures of a database made earlier by build_synthetic_database; `now` is read back
// from the open row's heartbeat (or the latest end).
inline SyntheticDatabase describe_synthetic_database(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    SyntheticDatabase result;
    sqlite::Statement stmt =
        db.prepare("SELECT COUNT(*), MIN(start_time), MAX(COALESCE(end_time, last_heartbeat_time)), "
                   "COUNT(DISTINCT window_title) FROM app_sessions");
    if (stmt.step()) {
        result.rows = stmt.column_int64(0);
        result.first_start = parse_timestamp(stmt.column_text(1)).value_or(DateTime());
        result.now = parse_timestamp(stmt.column_text(2)).value_or(now_utc()).plus_seconds(1.5);
        result.distinct_titles = stmt.column_int64(3);
    }
    return result;
}

// Goes on writing a database made by build_synthetic_database the way the daemon does: a
// heartbeat of the open row every 3 seconds, and at a change of window the open row closed
// and the next one opened at the same instant. Each step is one short transaction in WAL
// mode with synchronous=NORMAL, like the daemon's.
class SyntheticDaemon {
public:
    SyntheticDaemon(const std::filesystem::path& path, const DateTime& now, std::uint32_t seed = 7)
        : m_db(path, sqlite::Connection::Mode::ReadWrite), m_source(seed), m_now(now) {
        m_db.busy_timeout(5000);
        m_db.exec("PRAGMA journal_mode=WAL");
        m_db.exec("PRAGMA synchronous=NORMAL");
        m_insert = m_db.prepare(schema::kInsertOpen);
        m_heartbeat = m_db.prepare(schema::kUpdateHeartbeat);
        m_end = m_db.prepare(schema::kUpdateEnd);
        sqlite::Statement open = m_db.prepare(schema::kSelectOpen);
        if (open.step()) {
            m_open_id = open.column_int64(0);
            m_open_start = parse_timestamp(open.column_text(2)).value_or(now);
        } else {
            start_next();
        }
        plan_next();
    }

    const DateTime& now() const { return m_now; }

    // Moves the daemon's clock on by `seconds`, writing every sample that falls in between.
    void advance(double seconds) {
        const DateTime until = m_now.plus_seconds(seconds);
        while (m_now.plus_seconds(kSampleSeconds) <= until) {
            m_now = m_now.plus_seconds(kSampleSeconds);
            if (m_now >= m_switch_at) {
                const std::string at = to_storage_timestamp(m_now);
                m_end.reset();
                m_end.bind_all(at, duration_seconds(m_open_start, m_now), at, m_open_id);
                m_end.run();
                start_next();
                plan_next();
            } else {
                m_heartbeat.reset();
                m_heartbeat.bind_all(to_storage_timestamp(m_now), m_open_id);
                m_heartbeat.run();
            }
        }
        m_now = until;
    }

private:
    static constexpr double kSampleSeconds = 3.0;

    void start_next() {
        const auto s = m_source.next(19.0);
        const std::string at = to_storage_timestamp(m_now);
        m_insert.reset();
        m_insert.bind_all(detail::kApplications[s.app].id, detail::title_for(s.app, s.title), at, at);
        m_insert.run();
        m_open_id = m_db.last_insert_rowid();
        m_open_start = m_now;
        m_next_length = s.length;
    }
    void plan_next() { m_switch_at = m_open_start.plus_seconds(std::max(kSampleSeconds, m_next_length)); }

    sqlite::Connection m_db;
    sqlite::Statement m_insert;
    sqlite::Statement m_heartbeat;
    sqlite::Statement m_end;
    detail::SessionSource m_source;
    DateTime m_now;
    std::int64_t m_open_id = 0;
    DateTime m_open_start;
    double m_next_length = 19.0;
    DateTime m_switch_at;
};

// Where a benchmark's database lives: the path given as the program's first argument (built
// there when the file is missing, reused as it stands otherwise), or, without one, a new
// temporary folder `prefix`-<pid> that the program removes when it is done. The second
// argument, when given, is the number of rows to build.
struct BenchDatabase {
    std::filesystem::path dir;
    std::filesystem::path path;
    bool temporary = false;
    bool reused = false;
    SyntheticDatabase built;
    double build_seconds = 0;
};

inline BenchDatabase open_bench_database(int argc, char** argv, const std::string& prefix) {
    BenchDatabase db;
    db.temporary = argc < 2 || argv[1][0] == '\0';
    db.dir = db.temporary ? std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))
                          : std::filesystem::path(argv[1]).parent_path();
    db.path = db.temporary ? db.dir / "lumivane.db" : std::filesystem::path(argv[1]);
    std::filesystem::create_directories(db.dir.empty() ? "." : db.dir);
    SyntheticOptions options;
    if (argc >= 3) {
        options.rows = std::atoll(argv[2]);
    }
    db.reused = std::filesystem::exists(db.path);
    const auto started = std::chrono::steady_clock::now();
    db.built = db.reused ? describe_synthetic_database(db.path) : build_synthetic_database(db.path, options);
    db.build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return db;
}

// The floor a figure is measured against: open the file (as the repository does), prepare,
// bind and step through every column of the rows that start in [from, to), nothing else.
inline std::int64_t bare_range_read(const std::filesystem::path& path, const DateTime& from, const DateTime& to) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadWrite, sqlite::Connection::Threading::SingleThread);
    sqlite::Statement stmt = db.prepare("SELECT app_name, window_title, start_time, end_time, last_heartbeat_time "
                                        "FROM app_sessions WHERE start_time >= ? AND start_time < ? "
                                        "ORDER BY start_time");
    stmt.bind(1, to_storage_timestamp(from)).bind(2, to_storage_timestamp(to));
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    while (stmt.step()) {
        for (int c = 0; c < 5; ++c) {
            bytes += stmt.column_text_view(c).size();
        }
        ++rows;
    }
    return bytes > 0 ? rows : 0;
}

} // namespace lumivane::bench

#pragma once

// Builds a synthetic session database of heavy use for the benchmarks: a long run of
// days, each with a stretch of back-to-back sessions of a Zipf-like mix of applications
// and window titles, with a few idle gaps, the way the daemon writes them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "utils/time.h"

namespace lumivane::bench {

struct SyntheticOptions {
    std::int64_t rows = 1'000'000;
    int days = 365;        // the last day ends at `now`
    int applications = 40; // at most the size of the identifier table below
    std::uint32_t seed = 20261221;
    DateTime now = now_utc();
    bool open_row = true; // the last session is still open, with a fresh heartbeat
};

struct SyntheticDatabase {
    std::int64_t rows = 0;
    std::int64_t distinct_titles = 0;
    DateTime first_start;
    DateTime now;
};

namespace detail {

inline constexpr std::array<std::string_view, 40> kApplications = {
    "firefox",
    "code",
    "org.gnome.Terminal",
    "google-chrome",
    "slack",
    "org.gnome.Nautilus",
    "spotify",
    "discord",
    "obsidian",
    "thunderbird",
    "telegram-desktop",
    "libreoffice-writer",
    "org.gnome.TextEditor",
    "jetbrains-pycharm",
    "zoom",
    "org.gnome.Settings",
    "gimp",
    "inkscape",
    "vlc",
    "steam",
    "signal",
    "org.gnome.Calculator",
    "brave-browser",
    "kitty",
    "org.gnome.Papers",
    "evince",
    "blender",
    "krita",
    "audacity",
    "org.gnome.Calendar",
    "chromium",
    "teams",
    "whatsapp",
    "sublime_text",
    "org.gnome.Console",
    "libreoffice-calc",
    "keepassxc",
    "transmission-gtk",
    "org.gnome.Loupe",
    "emacs",
};

inline constexpr std::array<std::string_view, 12> kTitleWords = {
    "Inbox",  "Project plan", "Release notes",  "main.cpp", "Budget 2026", "Meeting",
    "Review", "Design doc",   "Search results", "Playlist", "Chat",        "Dashboard",
};

inline std::string title_for(std::size_t app, std::size_t index) {
    std::string title(kTitleWords[(app + index) % kTitleWords.size()]);
    title += " #";
    title += std::to_string(index);
    title += " - ";
    title += kApplications[app];
    return title;
}

} // namespace detail

// Writes the database at `path`, replacing any file there.
inline SyntheticDatabase build_synthetic_database(const std::filesystem::path& path, const SyntheticOptions& options) {
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    sqlite::Connection db(path);
    db.exec(schema::kCreateTable);
    db.exec(schema::kCreateSingleOpenIndex);
    db.exec(schema::kCreateTimesIndex);
    db.exec(schema::kCreateAppNameIndex);

    std::mt19937_64 rng(options.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::size_t apps =
        std::min<std::size_t>(static_cast<std::size_t>(options.applications), detail::kApplications.size());

    // Zipf-like popularity of applications; browsers and editors get many titles.
    std::vector<double> app_weights;
    std::vector<std::size_t> title_counts;
    for (std::size_t i = 0; i < apps; ++i) {
        app_weights.push_back(1.0 / static_cast<double>(i + 1));
        title_counts.push_back(i < 4 ? 400 : (i < 12 ? 80 : 15));
    }
    std::discrete_distribution<std::size_t> pick_app(app_weights.begin(), app_weights.end());
    auto pick_title = [&](std::size_t app) {
        // Half the time one of the app's few favourite titles.
        const double u = unit(rng);
        const auto n = static_cast<double>(title_counts[app]);
        return static_cast<std::size_t>(std::pow(n, u * u)) - 1;
    };
    // Mostly short sessions of a few seconds, a tail up to 300 s.
    auto pick_duration = [&] {
        const double seconds = 1.0 - 19.0 * std::log(1.0 - unit(rng));
        return std::min(seconds, 300.0) + unit(rng) * 0.999; // fractions, as real samples have
    };

    sqlite::Statement insert =
        db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, duration_seconds, "
                   "last_heartbeat_time) VALUES (?, ?, ?, ?, ?, ?)");
    std::vector<std::vector<bool>> seen_titles(apps);
    for (std::size_t i = 0; i < apps; ++i) {
        seen_titles[i].assign(title_counts[i], false);
    }

    SyntheticDatabase result;
    result.now = options.now;
    const std::int64_t per_day = options.rows / options.days;
    std::int64_t extra = options.rows % options.days;
    struct Planned {
        std::size_t app;
        std::size_t title;
        double length;
        double gap_after;
    };
    std::vector<Planned> plan;

    sqlite::Transaction tx(db);
    for (int d = 0; d < options.days; ++d) {
        // Each day's stretch of use ends at now's time of day (the last one at now itself),
        // about 18 hours after it began.
        const std::int64_t rows_today = per_day + (extra-- > 0 ? 1 : 0);
        plan.clear();
        double total = 0;
        for (std::int64_t i = 0; i < rows_today; ++i) {
            const std::size_t app = pick_app(rng);
            const Planned p{app, pick_title(app), pick_duration(),
                            unit(rng) < 0.01 ? 5.0 + unit(rng) * 900.0 : 0.0}; // now and then an idle gap
            total += p.length + p.gap_after;
            plan.push_back(p);
        }
        if (!plan.empty()) {
            total -= plan.back().gap_after;
            plan.back().gap_after = 0.0;
        }
        const double day_end = options.now.unix_seconds() - 86'400.0 * (options.days - 1 - d);
        double t = day_end - total;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const Planned& p = plan[i];
            seen_titles[p.app][p.title] = true;
            const DateTime start = DateTime::from_unix_seconds(t);
            const DateTime end = DateTime::from_unix_seconds(t + p.length);
            if (result.rows == 0) {
                result.first_start = start;
            }
            const bool open = options.open_row && d == options.days - 1 && i + 1 == plan.size();
            insert.reset();
            insert.bind(1, detail::kApplications[p.app])
                .bind(2, detail::title_for(p.app, p.title))
                .bind(3, to_storage_timestamp(start));
            if (open) {
                insert.bind_null(4).bind_null(5).bind(6, to_storage_timestamp(options.now.plus_seconds(-1.5)));
            } else {
                const std::string end_text = to_storage_timestamp(end);
                insert.bind(4, end_text).bind(5, duration_seconds(start, end)).bind(6, end_text);
            }
            insert.run();
            ++result.rows;
            t += p.length + p.gap_after;
        }
    }
    tx.commit();
    db.exec("PRAGMA journal_mode=WAL"); // as the daemon keeps its file
    for (const auto& titles : seen_titles) {
        result.distinct_titles += std::count(titles.begin(), titles.end(), true);
    }
    return result;
}

// The figures of a database made earlier by build_synthetic_database; `now` is read back
// from its latest time stamp.
inline SyntheticDatabase describe_synthetic_database(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    SyntheticDatabase result;
    sqlite::Statement stmt =
        db.prepare("SELECT COUNT(*), MIN(start_time), MAX(COALESCE(end_time, last_heartbeat_time)), "
                   "COUNT(DISTINCT window_title) FROM app_sessions");
    if (stmt.step()) {
        result.rows = stmt.column_int64(0);
        result.first_start = parse_timestamp(stmt.column_text(1)).value_or(DateTime());
        // An open last row has its heartbeat 1.5 s before the build's now.
        result.now = parse_timestamp(stmt.column_text(2)).value_or(now_utc()).plus_seconds(1.5);
        result.distinct_titles = stmt.column_int64(3);
    }
    return result;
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

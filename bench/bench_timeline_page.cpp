// Times the Timeline page's feed on a day of many short sessions: a rebuild of a feed grown
// to 500 rows by "Show More" when a new session arrives, and the usual reload that only
// advances the newest row. Each figure counts the page's own work and the layout and
// painting that follow before control would return to the user, on the offscreen platform.
//
//   bench_timeline_page [rows shown, default 500]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "database/dashboard.h"
#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "gui/pages/timeline.h"
#include "utils/settings.h"

namespace {

using namespace lumivane;

constexpr int kRuns = 11;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Lets the rebuilt feed lay out, paint and delete its old rows, as the event loop would.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double time_ms(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    settle();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void report(const char* name, double ms, double target_ms, const std::string& detail) {
    std::printf("%-36s %8.2f ms", name, ms);
    if (target_ms > 0) {
        std::printf("   target %4.0f ms %s", target_ms, ms < target_ms ? "ok" : "MISSED");
    } else {
        std::printf("%22s", "");
    }
    std::printf("   %s\n", detail.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int shown = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 500;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lumivane-bench-timeline-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path db_path = dir / "lumivane.db";

    // Today from 00:30 local: back-to-back one-minute sessions of alternating applications,
    // so joining joins none of them, and an open one at the top.
    DateTime now = *parse_timestamp("2026-03-10T20:00:00Z");
    const int total = shown + 20;
    {
        sqlite::Connection db(db_path);
        db.exec(schema::kCreateTable);
        sqlite::Statement insert = db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time,"
                                              " end_time, duration_seconds, last_heartbeat_time)"
                                              " VALUES (?, ?, ?, ?, 60, ?)");
        const char* apps[] = {"firefox", "code", "slack", "org.gnome.Nautilus"};
        db.exec("BEGIN");
        for (int i = total; i >= 1; --i) {
            const DateTime start = now.plus_seconds(-61.0 * i - 60);
            const std::string end = to_storage_timestamp(start.plus_seconds(60));
            insert.reset();
            insert.bind(1, std::string(apps[i % 4])).bind(2, "Document " + std::to_string(i));
            insert.bind(3, to_storage_timestamp(start)).bind(4, end).bind(5, end);
            insert.run();
        }
        db.exec("COMMIT");
    }

    SettingsManager settings(dir / "settings.json");
    DashboardRepository repository(db_path, settings, [&now] { return now; });
    // No icon is known: every card asks once and shows its dot.
    TimelinePage page(PageContext{settings, [&now] { return now; },
                                  [](const QString&, int, IconCallback) { return QPixmap(); }});
    page.set_repository(std::shared_ptr<DashboardRepository>(&repository, [](DashboardRepository*) {}));
    page.resize(1100, 780);
    page.show();
    page.refresh_data();
    settle();
    while (page.limit() < shown) {
        page.show_more_button()->click();
        settle();
    }
    std::printf("feed: %zu widgets (%d sessions shown of %d)\n", page.entry_widgets().size(), page.limit(), total);

    std::vector<double> forced;
    std::vector<double> new_session;
    std::vector<double> live;
    sqlite::Connection db(db_path);
    for (int run = 0; run < kRuns; ++run) {
        forced.push_back(time_ms([&] { page.refresh_data(true); }));
        // A new session at the top changes the structure.
        const std::string start = to_storage_timestamp(now);
        db.exec("INSERT INTO app_sessions (app_name, window_title, start_time, last_heartbeat_time) VALUES ('" +
                std::string(run % 2 == 0 ? "gimp" : "code") + "', 'new " + std::to_string(run) + "', '" + start + "', '" + start + "')");
        now = now.plus_seconds(5);
        new_session.push_back(time_ms([&] { page.refresh_data(); }));
        now = now.plus_seconds(5);
        live.push_back(time_ms([&] { page.refresh_data(); }));
        db.exec("UPDATE app_sessions SET end_time = '" + to_storage_timestamp(now) + "' WHERE end_time IS NULL");
    }
    // Every row replaced at once: a second database whose sessions all differ.
    std::vector<double> replaced;
    const std::filesystem::path other_path = dir / "other.db";
    std::filesystem::copy_file(db_path, other_path);
    {
        sqlite::Connection other(other_path);
        other.exec("UPDATE app_sessions SET window_title = window_title || ' (copy)'");
    }
    DashboardRepository other_repository(other_path, settings, [&now] { return now; });
    auto first = std::shared_ptr<DashboardRepository>(&repository, [](DashboardRepository*) {});
    auto second = std::shared_ptr<DashboardRepository>(&other_repository, [](DashboardRepository*) {});
    for (int run = 0; run < kRuns; ++run) {
        page.set_repository(run % 2 == 0 ? second : first);
        replaced.push_back(time_ms([&] { page.refresh_data(); }));
    }
    const std::string rows = std::to_string(page.limit()) + " rows, " + std::to_string(page.rebuild_count()) +
                             " rebuilds in all";
    report("forced rebuild (Show More)", median(forced), 100, rows);
    report("rebuild after a new session", median(new_session), 100, rows);
    report("live update of the newest row", median(live), 0, rows);
    report("every row replaced", median(replaced), 100, rows);

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}

// Times what a reload of the Applications and Insights pages costs the user-interface
// thread: the repository's read, the cards' update, layout and painting, on the offscreen
// platform. The clock moves on beyond the query cache's lifetime at every reload, as the
// dashboard's refresh does, so every reload reads afresh.
//
//   bench_applications_insights [database path] [rows]
// The synthetic year of heavy use of the analytics benchmarks (built when the file is
// missing, reused otherwise), then a month of 120 applications for the page's own share.

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "database/dashboard.h"
#include "database/sqlite.h"
#include "gui/page_context.h"
#include "gui/pages/applications.h"
#include "gui/pages/applications_card.h"
#include "gui/pages/insights.h"
#include "synthetic_sessions.h"
#include "utils/settings.h"

namespace {

using namespace lumivane;

// With an odd count the median is a real sample: 21 / 2 = 10, which leaves ten sorted values on
// either side.
constexpr int kRuns = 21;

// CPU time of the calling thread: the interface thread's own work, whatever else runs.
double thread_cpu_ms() {
    // Time spent asleep or blocked, for instance on a disk read, does not count. The absolute
    // value means nothing here; callers subtract two readings taken on the same thread.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's samples in order. The vector must not be empty,
// since index 0 is read even then; an even count would give the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Calls `work` 22 times: once untimed, so that one-off costs stay out of the samples, then once
// per sample. Whatever `work` changes adds up, so a clock step of 10 s inside it moves the time on
// by 220 s in all.
double median_ms(const std::function<void()>& work) {
    work();
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const double t0 = thread_cpu_ms();
        work();
        ms.push_back(thread_cpu_ms() - t0);
    }
    return median(ms);
}

// A target of 0 means no verdict. The 23 blanks printed instead are as wide as the target text (10
// + 3 + 4 + 6 characters), which keeps the details in one column.
void report(const char* name, double ms, double target_ms, const std::string& detail) {
    std::printf("%-40s %8.2f ms", name, ms);
    if (target_ms > 0) {
        std::printf("   target %3.0f ms %-6s", target_ms, ms < target_ms ? "ok" : "MISSED");
    } else {
        std::printf("%23s", "");
    }
    std::printf("   %s\n", detail.c_str());
}

// 120 applications over the 30 days before `now`, a few sessions each.
void build_many_applications(const std::filesystem::path& path, const DateTime& now) {
    // A file left by an earlier run would otherwise keep its rows beside the new ones; a missing
    // file is no error.
    std::filesystem::remove(path);
    sqlite::Connection db(path);
    db.exec(schema::kCreateTable);
    db.exec(schema::kCreateTimesIndex);
    sqlite::Statement insert = db.prepare("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, "
                                          "duration_seconds, last_heartbeat_time) VALUES (?, ?, ?, ?, ?, ?)");
    // One transaction around the 720 inserts; without it SQLite would commit each row by itself.
    sqlite::Transaction tx(db);
    for (int app = 0; app < 120; ++app) {
        for (int k = 0; k < 6; ++k) {
            // Goes back 0 to 28 days plus k + 1 hours: app 10 with k = 2 starts (70 + 10) % 29 =
            // 22 days and 3 hours before `now`. The six sessions of one application get six
            // different day offsets.
            const double start = now.unix_seconds() - 86'400.0 * ((app * 7 + k * 5) % 29) - 3'600.0 * (k + 1);
            // Totals differ by 180 s from one application to the next (510 s for app 0), so no two
            // tie. Sessions also end before `now`: the longest that starts just one hour back is
            // app 116's, with 3,540 s.
            const double length = 60.0 + 30.0 * app + 10.0 * k;
            const std::string s = to_storage_timestamp(DateTime::from_unix_seconds(start));
            const std::string e = to_storage_timestamp(DateTime::from_unix_seconds(start + length));
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.reset();
            insert.bind(1, "tool-" + std::to_string(app))
                .bind(2, "window " + std::to_string(k))
                .bind(3, s)
                .bind(4, e)
                .bind(5, static_cast<std::int64_t>(length))
                .bind(6, e);
            insert.run();
        }
    }
    tx.commit();
}

// Ties a repository and the pages built from `context()` to one adjustable time. `settings` is a
// reference and must outlive this object.
struct Bench {
    SettingsManager& settings;
    DateTime now;
    std::shared_ptr<DashboardRepository> repository;
    Clock clock;

    Bench(SettingsManager& s, const std::filesystem::path& db, const DateTime& start) : settings(s), now(start) {
        // The lambda holds this object's address, so a Bench must stay where it was built: a
        // copy's clock would go on reading the first object's `now`. It has to be set before the
        // next line hands it to the repository.
        clock = [this] { return now; };
        repository = std::make_shared<DashboardRepository>(db, settings, clock);
    }
    void later() { now = now.plus_seconds(10); }
    PageContext context() {
        // The icon source returns an empty pixmap and never calls its callback, so icon loading is
        // not part of the figures.
        return PageContext{settings, clock, [](const QString&, int, IconCallback) { return QPixmap(); }};
    }
};

// One reload as the refresh timer makes it, then the layout and painting it causes.
void reload(Bench& b, const std::function<void()>& refresh) {
    // The clock must move before the refresh, or the read could be answered from the query cache.
    // Handling the events in here brings the layout and painting into the caller's timing.
    b.later();
    refresh();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    // Both variables must be set before the QApplication is constructed, which is when Qt reads
    // them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1.4");
    // Qt gets its own argument list, so it does not interpret the database path and row count.
    // QApplication keeps referring to these variables, so they must live as long as it does.
    int qt_argc = 1;
    char name[] = "bench_applications_insights";
    char* qt_argv[] = {name, nullptr};
    QApplication app(qt_argc, qt_argv);

    const bench::BenchDatabase database = bench::open_bench_database(argc, argv, "lumivane-bench-pages");
    const std::filesystem::path& dir = database.dir;
    const std::filesystem::path& db_path = database.path;
    const bench::SyntheticDatabase& built = database.built;
    std::printf("database: %lld rows, %.1f MB; interface-thread CPU time per reload, median of %d\n",
                static_cast<long long>(built.rows),
                static_cast<double>(std::filesystem::file_size(db_path)) / 1e6, kRuns);

    SettingsManager settings(dir / "bench-pages-settings.json");
    Bench year(settings, db_path, built.now);

    {
        // The page lives in its own block so that it is gone before the next one is timed;
        // `processEvents` would otherwise serve both.
        ApplicationsPage page(year.context());
        page.set_repository(year.repository);
        page.resize(1095, 820); // the default window less the sidebar
        page.show();
        for (const auto& option : ApplicationsPage::RANGE_OPTIONS) {
            // Select the range as a press on its pill does.
            for (applications::RangePill* pill : page.pills()) {
                if (pill->days() == option.days) {
                    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(pill, &press);
                }
            }
            // Finishes the work caused by the change of range before the timing starts.
            QApplication::processEvents();
            const double ms = median_ms([&] { reload(year, [&] { page.refresh_data(); }); });
            // Measured in a separate series with the same clock step but no page, so it is an
            // estimate of the repository's share rather than a part cut out of `ms`.
            const double repo_ms = median_ms([&] {
                year.later();
                year.repository->load_app_details(option.days);
            });
            const std::string label = std::string("Applications reload, ") + option.label;
            // The 30-day range alone has a target. `substr` cuts the figure without rounding:
            // 12.345678 is shown as 12.34.
            report(label.c_str(), ms, option.days == 30 ? 30 : 0,
                   std::to_string(page.cards().size()) + " cards; of it the repository " +
                       std::to_string(repo_ms).substr(0, 5) + " ms");
        }
    }
    {
        InsightsPage page(year.context());
        page.set_repository(year.repository);
        page.resize(1095, 820);
        page.show();
        const double ms = median_ms([&] { reload(year, [&] { page.refresh_data(); }); });
        const double repo_ms = median_ms([&] {
            year.later();
            year.repository->load_insights_data();
        });
        report("Insights reload", ms, 0, "of it the repository " + std::to_string(repo_ms).substr(0, 5) + " ms");
    }

    // The page's own share with many applications: 120 cards, made once, then reused.
    const std::filesystem::path many_path = dir / "bench-pages-many.db";
    build_many_applications(many_path, built.now);
    // Starts again at `built.now`, around which the rows were laid out; the clock in `year` has
    // already run ahead through its reloads.
    Bench many(settings, many_path, built.now);
    {
        ApplicationsPage page(many.context());
        page.set_repository(many.repository);
        page.resize(1095, 820);
        page.show();
        for (applications::RangePill* pill : page.pills()) {
            if (pill->days() == 30) {
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                // A single measurement instead of a median, because the cards are made just once.
                // It spans the press and the events that follow, so the first layout and painting
                // count too.
                const double t0 = thread_cpu_ms();
                QApplication::sendEvent(pill, &press);
                QApplication::processEvents();
                report("Applications, first 30-day load", thread_cpu_ms() - t0, 0,
                       std::to_string(page.cards().size()) + " cards made");
            }
        }
        const double ms = median_ms([&] { reload(many, [&] { page.refresh_data(); }); });
        const double repo_ms = median_ms([&] {
            many.later();
            many.repository->load_app_details(30);
        });
        report("Applications reload, 120 applications", ms, 30,
               std::to_string(page.cards().size()) + " cards reused; of it the repository " +
                   std::to_string(repo_ms).substr(0, 5) + " ms");
    }
    // Removed even when the main database is kept, as this one is built anew in each run.
    std::filesystem::remove(many_path);
    if (database.temporary) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}

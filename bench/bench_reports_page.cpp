// The Reports page on a synthetic year of heavy use: how long each reload holds up the
// interface thread for 7, 30 and 365 days (reports are computed on the page's worker
// thread), beside what the same report costs when computed on the interface thread, and
// the CPU the page costs per minute while it stays on a 365-day range, reloading every
// refresh period.
//
//   bench_reports_page [database path] [rows] [seconds on the 365-day range]
// Without a path the database is built in a temporary folder and removed afterwards; a
// given path is built when the file is missing and reused otherwise. The page is shown on
// the offscreen platform unless QT_QPA_PLATFORM says otherwise, at the dashboard's scale.

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "database/dashboard.h"
#include "gui/pages/reports.h"
#include "gui/pages/reports_widgets.h"
#include "synthetic_sessions.h"
#include "utils/local_time.h"
#include "utils/settings.h"

namespace {

using namespace lumivane;

constexpr int kReloads = 9;
constexpr double kRefreshSeconds = 5;

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest the event loop went without running a 1 ms timer, since the last reset.
class StallProbe {
public:
    StallProbe() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, gap);
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    void reset() {
        m_longest = 0;
        m_clock.restart();
    }
    double longest_ms() const { return std::max(m_longest, static_cast<double>(m_clock.nsecsElapsed()) / 1e6); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_SCALE_FACTOR", "1.4");
    QApplication app(argc, argv);

    const bench::BenchDatabase database = bench::open_bench_database(argc, argv, "lumivane-bench-reports");
    const std::filesystem::path& dir = database.dir;
    const std::filesystem::path& db_path = database.path;
    const bench::SyntheticDatabase& built = database.built;
    const double year_seconds = argc >= 4 ? std::atof(argv[3]) : 60.0;
    std::printf("database: %lld rows, %.1f MB\n", static_cast<long long>(built.rows),
                static_cast<double>(std::filesystem::file_size(db_path)) / 1e6);

    SettingsManager settings(dir / "bench-reports-settings.json");
    // The database's own "now", running on with real time; each reload below moves it on by
    // a refresh period as well, past the query cache's lifetime, as the refresh timer would.
    const auto started = std::chrono::steady_clock::now();
    double skipped = 0;
    const Clock clock = [&] {
        const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return built.now.plus_seconds(real + skipped);
    };

    const PageContext context{settings, clock, [](const QString&, int, IconCallback) { return QPixmap(); }};
    ReportsPage page(context);
    page.set_repository(std::make_shared<DashboardRepository>(db_path, settings, clock));
    page.resize(1000, 1400);
    page.show();
    DashboardRepository direct(db_path, settings, clock);

    StallProbe probe;
    const auto settle = [&] {
        if (!QTest::qWaitFor([&] { return !page.loading(); }, 120000)) {
            std::fprintf(stderr, "a report did not arrive\n");
            std::exit(1);
        }
        QTest::qWait(30); // the repaint that follows
    };
    const Date last_day = date_in_offset(built.now, local_offset_at(built.now));

    std::printf("%-10s %22s %22s %24s\n", "range", "ui blocked per reload", "refresh_data() call",
                "same report on ui thread");
    const struct {
        const char* name;
        int days;
    } ranges[] = {{"Last 7 Days", 7}, {"Last 30 Days", 30}, {"Custom Range", 365}};
    for (const auto& range : ranges) {
        QTest::mousePress(page.filter_button(QString::fromLatin1(range.name)), Qt::LeftButton);
        if (range.days == 365) {
            page.end_date_edit()->setDate(QDate(last_day.year(), last_day.month(), last_day.day()));
            const Date first = last_day.plus_days(-364);
            page.start_date_edit()->setDate(QDate(first.year(), first.month(), first.day()));
        }
        settle();
        std::vector<double> blocked;
        std::vector<double> dispatch;
        std::vector<double> direct_ms;
        for (int i = 0; i < kReloads; ++i) {
            skipped += kRefreshSeconds;
            probe.reset();
            QElapsedTimer call;
            call.start();
            page.refresh_data();
            dispatch.push_back(static_cast<double>(call.nsecsElapsed()) / 1e6);
            settle();
            blocked.push_back(probe.longest_ms());

            skipped += kRefreshSeconds;
            QElapsedTimer sync;
            sync.start();
            if (range.days == 365) {
                direct.load_reports_data(7, last_day.plus_days(-364), last_day);
            } else {
                direct.load_reports_data(range.days);
            }
            direct_ms.push_back(static_cast<double>(sync.nsecsElapsed()) / 1e6);
        }
        std::printf("%-10s %10.1f ms (max %5.1f) %12.3f ms median %15.1f ms median\n",
                    (std::to_string(range.days) + " days").c_str(), median(blocked),
                    *std::max_element(blocked.begin(), blocked.end()), median(dispatch), median(direct_ms));
    }

    // Left on the 365-day range: one reload every refresh period, in real time.
    QTimer refresh;
    refresh.setInterval(static_cast<int>(kRefreshSeconds * 1000));
    QObject::connect(&refresh, &QTimer::timeout, [&] { page.refresh_data(); });
    const double cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double ui0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    probe.reset();
    refresh.start();
    QTest::qWait(static_cast<int>(year_seconds * 1000));
    refresh.stop();
    settle();
    const double per_minute = 60.0 / year_seconds;
    std::printf("365 days, left for %.0f s with a reload every %.0f s: %.2f s CPU per minute "
                "(interface thread %.3f s), longest interface-thread block %.1f ms\n",
                year_seconds, kRefreshSeconds, (cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * per_minute,
                (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - ui0) * per_minute, probe.longest_ms());

    if (database.temporary) {
        std::filesystem::remove_all(dir);
    }
    return 0;
}

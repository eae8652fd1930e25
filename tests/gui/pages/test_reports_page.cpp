#include <QCalendarWidget>
#include <QDateEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <map>
#include <numeric>

#include "database/dashboard.h"
#include "gui/elided_label.h"
#include "gui/page_fixture.h"
#include "gui/pages/reports.h"
#include "gui/pages/reports_trend_chart.h"
#include "gui/pages/reports_widgets.h"
#include "gui/read_status_card.h"
#include "support/unprivileged_files.h"

namespace lumivane {
namespace {

using reports::ReportOutcome;
using reports::ReportRange;
using reports::ReportRequest;

// A Reports page on the fixture's parts, in UTC, with recorded save dialogs and messages.
class ReportsPageTest : public ::testing::Test, public test::PageFixture {
protected:
    ReportsPageTest() : m_tz("TZ", "UTC") { tzset(); }
    ~ReportsPageTest() override {
        page.reset();
        tzset();
    }

    ReportsPageParts parts() {
        ReportsPageParts p;
        p.save_file_name = [this](QWidget*, const QString& title, const QString& suggested, const QString& filter) {
            asked.push_back({title, suggested, filter});
            return answer;
        };
        p.show_error = [this](QWidget*, const QString& title, const QString& text) {
            messages.push_back(title + QStringLiteral(": ") + text);
        };
        return p;
    }

    void make_page(ReportsPageParts p) {
        page = std::make_unique<ReportsPage>(context(), std::move(p));
        page->resize(1100, 900);
        page->show(); // laid out, so the chart has its width
        page->set_repository(repository());
    }
    void make_page() { make_page(parts()); }

    // Reloads and waits for the report to be shown.
    void reload() {
        page->refresh_data();
        settle();
    }
    void settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->loading(); }, 10000));
    }
    void press(const QString& pill, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(page->filter_button(pill), button);
        settle();
    }

    std::int64_t shown_days() const { return static_cast<std::int64_t>(page->last_data()->daily_usage.size()); }
    int visible_rows(const auto& rows) const {
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](auto* r) { return !r->isHidden(); }));
    }
    bool showing_empty() const { return !page->empty_widget()->isHidden(); }

    struct Asked {
        QString title;
        QString suggested;
        QString filter;
    };

    test::ScopedEnv m_tz;
    std::unique_ptr<ReportsPage> page;
    std::vector<Asked> asked;
    QString answer;
    std::vector<QString> messages;
};

TEST_F(ReportsPageTest, BuiltWithLastSevenDaysAndNothingLoaded) {
    make_page();
    EXPECT_EQ(page->active_range(), "Last 7 Days");
    EXPECT_TRUE(page->filter_button("Last 7 Days")->is_active());
    EXPECT_FALSE(page->filter_button("Today")->is_active());
    EXPECT_TRUE(page->custom_range_widget()->isHidden());
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->last_data());
    EXPECT_EQ(page->stat_cards()[0]->value_label()->full_text(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(page->stat_cards()[0]->title_label()->text(), "TOTAL SCREEN TIME");
    EXPECT_TRUE(page->trend_chart()->data().empty());
    EXPECT_TRUE(page->empty_widget()->isHidden());
    // Without a repository a reload does nothing.
    ReportsPage bare(context(), parts());
    bare.refresh_data();
    EXPECT_FALSE(bare.loading());
}

TEST_F(ReportsPageTest, RangesAndFigures) {
    seed().closed("firefox", "a", "2026-03-10T09:00:00Z", "2026-03-10T09:00:30Z");
    seed().closed("code", "b", "2026-03-10T09:01:00Z", "2026-03-10T09:01:29Z"); // 59 s over 2 sessions
    seed().closed("slack", "c", "2026-03-09T08:00:00Z", "2026-03-09T09:00:00Z");
    seed().closed("slack", "d", "2026-02-20T08:00:00Z", "2026-02-20T10:00:00Z");
    make_page();
    const struct {
        const char* pill;
        std::int64_t days;
        const char* total;
        const char* across;
        const char* sessions_sub;
    } cases[] = {
        {"Today", 1, "59s", "across 1 day", "avg 29s per session"},
        {"Yesterday", 1, "1h", "across 1 day", "avg 1h per session"},
        // Days before the first session still count.
        {"Last 7 Days", 7, "1h", "across 7 days", "avg 20m per session"},
        {"Last 30 Days", 30, "3h", "across 30 days", "avg 45m per session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pill);
        press(c.pill);
        ASSERT_TRUE(page->last_data());
        EXPECT_EQ(shown_days(), c.days);
        EXPECT_EQ(page->trend_chart()->data().size(), static_cast<std::size_t>(c.days));
        EXPECT_EQ(page->trend_chart()->bars().groups.size(), static_cast<std::size_t>(c.days));
        EXPECT_EQ(page->stat_cards()[0]->value_label()->full_text(), c.total);
        EXPECT_EQ(page->stat_cards()[0]->sub_label()->text(), c.across);
        EXPECT_EQ(page->stat_cards()[1]->sub_label()->text(), c.sessions_sub);
        EXPECT_FALSE(showing_empty());
        EXPECT_EQ(page->range_name(), c.pill);
    }
    press("Today");
    EXPECT_EQ(page->stat_cards()[1]->value_label()->full_text(), "2");
    EXPECT_EQ(page->stat_cards()[2]->value_label()->full_text(), "Firefox");
    EXPECT_EQ(page->stat_cards()[2]->sub_label()->text(), "30s");
    EXPECT_EQ(page->stat_cards()[3]->value_label()->full_text(), "Tuesday, Mar 10");
    EXPECT_EQ(page->stat_cards()[3]->sub_label()->text(), "59s");
    // A right-button press acts as a left one; pressing the active pill reloads it.
    press("Yesterday", Qt::RightButton);
    EXPECT_EQ(page->active_range(), "Yesterday");
    EXPECT_TRUE(page->filter_button("Yesterday")->is_active());
    EXPECT_FALSE(page->filter_button("Today")->is_active());
}

TEST_F(ReportsPageTest, TenApplicationRowsReusedAcrossLists) {
    // Twelve applications on Tuesday: ten of 9 units and two of 5, so the two hidden hold 10%.
    const char* apps[] = {"firefox", "code",     "slack", "spotify",  "discord", "thunderbird",
                          "gimp",    "inkscape", "zoom",  "obsidian", "steam",   "blender"};
    DateTime start = *parse_timestamp("2026-03-10T08:00:00Z");
    for (int i = 0; i < 12; ++i) {
        const DateTime end = start.plus_seconds(60.0 * (i < 10 ? 9 : 5));
        seed().closed(apps[i], "", to_storage_timestamp(start), to_storage_timestamp(end));
        start = end;
    }
    seed().closed("firefox", "", "2026-03-09T08:00:00Z", "2026-03-09T08:10:00Z");
    seed().closed("code", "", "2026-03-09T09:00:00Z", "2026-03-09T09:10:00Z");
    make_page();
    press("Today");
    ASSERT_EQ(page->last_data()->app_usage.size(), 12u);
    ASSERT_EQ(page->app_rows().size(), 10u);
    EXPECT_EQ(visible_rows(page->app_rows()), 10);
    int sum = 0;
    for (const auto* row : page->app_rows()) {
        sum += row->percent_label()->text().chopped(1).toInt();
    }
    EXPECT_EQ(sum, 90);
    const std::vector<reports::AppTableRow*> before = page->app_rows();

    press("Yesterday"); // two applications: the surplus rows are hidden, not removed
    EXPECT_EQ(page->app_rows(), before);
    EXPECT_EQ(visible_rows(page->app_rows()), 2);
    EXPECT_EQ(page->app_rows()[0]->name_label()->full_text(), "Firefox");
    EXPECT_EQ(page->app_rows()[0]->percent_label()->text(), "50%");

    press("Today"); // longer again: the same rows, shown with the new contents
    EXPECT_EQ(page->app_rows(), before);
    EXPECT_EQ(visible_rows(page->app_rows()), 10);
    EXPECT_FALSE(page->category_rows().empty());
    EXPECT_EQ(page->category_rows()[0]->name_label()->full_text(), "Communication");
    EXPECT_EQ(page->category_rows()[0]->duration_label()->text(), "36m"); // Slack, Discord, Thunderbird, Zoom
}

TEST_F(ReportsPageTest, CustomRangeAndItsPickers) {
    seed().closed("code", "", "2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z");
    seed().closed("code", "", "2026-03-05T09:00:00Z", "2026-03-05T09:30:00Z");
    make_page();
    press("Custom Range");
    EXPECT_FALSE(page->custom_range_widget()->isHidden());
    EXPECT_EQ(page->start_date_edit()->date(), QDate(2026, 3, 3));
    EXPECT_EQ(page->end_date_edit()->date(), QDate(2026, 3, 10));
    EXPECT_EQ(shown_days(), 8);
    EXPECT_EQ(page->last_data()->daily_usage.front().label, "03/03");
    EXPECT_EQ(page->range_name(), "Custom Range (2026-03-03 to 2026-03-10)");
    // Bounds: from the day before the first stored one, or the default start when that is
    // later, to today; nothing of Qt's 1752 to 9999.
    EXPECT_EQ(page->start_date_edit()->minimumDate(), QDate(2026, 3, 1));
    EXPECT_EQ(page->end_date_edit()->maximumDate(), QDate(2026, 3, 10));
    page->end_date_edit()->setDate(QDate(2026, 3, 20)); // the future is out of reach
    EXPECT_EQ(page->end_date_edit()->date(), QDate(2026, 3, 10));
    settle();

    // The start moved past the end drags the end along: a one-day report.
    page->end_date_edit()->setDate(QDate(2026, 3, 4));
    settle();
    page->start_date_edit()->setDate(QDate(2026, 3, 5));
    settle();
    EXPECT_EQ(page->end_date_edit()->date(), QDate(2026, 3, 5));
    EXPECT_EQ(shown_days(), 1);
    EXPECT_EQ(page->stat_cards()[0]->value_label()->full_text(), "30m");
    // The end moved before the start goes back onto the start.
    page->end_date_edit()->setDate(QDate(2026, 3, 2));
    settle();
    EXPECT_EQ(page->end_date_edit()->date(), QDate(2026, 3, 5));
    EXPECT_EQ(shown_days(), 1);

    // Another pill hides the pickers and keeps their dates; picker moves then load nothing.
    press("Last 7 Days");
    EXPECT_TRUE(page->custom_range_widget()->isHidden());
    page->start_date_edit()->setDate(QDate(2026, 3, 1));
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(shown_days(), 7);
    press("Custom Range");
    EXPECT_EQ(page->range_name(), "Custom Range (2026-03-01 to 2026-03-05)");
}

TEST_F(ReportsPageTest, PickerBoundsFollowTheData) {
    make_page(); // no database: the fallback start
    press("Custom Range");
    EXPECT_EQ(page->start_date_edit()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_FALSE(page->status_card()->isHidden());

    // Data from long ago: the bound moves back to the day before it.
    seed().closed("code", "", "2019-06-15T09:00:00Z", "2019-06-15T10:00:00Z");
    press("Last 7 Days");
    press("Custom Range");
    EXPECT_EQ(page->start_date_edit()->minimumDate(), QDate(2019, 6, 14));

    // Midnight passes: the end's bound follows today.
    set_now("2026-03-11T00:30:00Z");
    reload();
    EXPECT_EQ(page->end_date_edit()->maximumDate(), QDate(2026, 3, 11));
}

// Opens a date picker's calendar as a click on its arrow does.
QCalendarWidget* open_calendar(QDateEdit* edit) {
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
    return edit->calendarWidget();
}

TEST_F(ReportsPageTest, AnOpenCalendarStaysOnTheMonthTheUserWentTo) {
    seed().closed("code", "", "2025-11-20T09:00:00Z", "2025-11-20T10:00:00Z");
    make_page();
    press("Custom Range");
    QCalendarWidget* calendar = open_calendar(page->start_date_edit());
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->monthShown(), 3); // the picked date's month
    calendar->setCurrentPage(2025, 12);

    // Reloads with the same bounds leave the calendar where it is.
    reload();
    reload();
    EXPECT_EQ(calendar->yearShown(), 2025);
    EXPECT_EQ(calendar->monthShown(), 12);

    // Midnight passes while it is open: the new bound waits until it is closed.
    set_now("2026-03-11T00:30:00Z");
    reload();
    EXPECT_EQ(calendar->monthShown(), 12);
    EXPECT_EQ(page->start_date_edit()->maximumDate(), QDate(2026, 3, 10));
    EXPECT_EQ(page->end_date_edit()->maximumDate(), QDate(2026, 3, 11)); // its calendar is closed
    calendar->window()->close();
    reload();
    EXPECT_EQ(page->start_date_edit()->maximumDate(), QDate(2026, 3, 11));
    EXPECT_EQ(page->start_date_edit()->minimumDate(), QDate(2025, 11, 19));
}

TEST_F(ReportsPageTest, EmptyStatesAndAVanishingDatabase) {
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T10:00:00Z");
    make_page();
    press("Today");
    EXPECT_FALSE(showing_empty());
    for (QWidget* w : page->content_widgets()) {
        EXPECT_FALSE(w->isHidden());
    }

    press("Yesterday"); // no usage: the empty state, the data kept for the record
    EXPECT_TRUE(showing_empty());
    ASSERT_TRUE(page->last_data());
    EXPECT_EQ(page->last_data()->total_screen_time_seconds, 0);
    EXPECT_TRUE(page->status_card()->isHidden());
    EXPECT_EQ(page->trend_chart()->data().size(), 1u); // kept, hidden

    press("Today");
    m_seed.reset();
    std::filesystem::remove(m_db_path);
    reload();
    // The reason instead of an empty period.
    EXPECT_FALSE(showing_empty());
    EXPECT_FALSE(page->last_data());
    EXPECT_EQ(page->last_status().state, ReadState::DatabaseMissing);
    EXPECT_FALSE(page->status_card()->isHidden());
    EXPECT_TRUE(page->status_card()->label()->text().startsWith("Database not found: "));
    for (QWidget* w : page->content_widgets()) {
        EXPECT_TRUE(w->isHidden()); // the export buttons with them
    }
    page->export_csv(); // no report: nothing is asked
    EXPECT_TRUE(asked.empty());
}

// A page whose first report is held until `release` is set; every other one comes at once.
// `total` gives a report's total screen time, asked when its computation starts.
struct HeldReports {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    reports::ReportWorker::Compute compute(std::function<std::int64_t(const ReportRequest&)> total) {
        return [released = released, calls = calls, total = std::move(total)](const ReportRequest& request) {
            ReportsData data{};
            data.total_screen_time_seconds = total(request);
            if ((*calls)++ == 0) {
                released.wait();
            }
            data.total_sessions = 1;
            data.daily_usage.resize(static_cast<std::size_t>(request.range.days));
            ReportOutcome outcome;
            outcome.report = {data, ReadStatus::read()};
            return outcome;
        };
    }
};

TEST_F(ReportsPageTest, AReportForAnOldRangeIsDropped) {
    HeldReports held;
    ReportsPageParts s = parts();
    s.compute = held.compute([](const ReportRequest& request) { return request.range.days == 1 ? 60 : 600; });
    make_page(std::move(s));
    page->refresh_data(); // Last 7 Days, held
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.calls->load() == 1; }, 10000));
    QTest::mousePress(page->filter_button("Today"), Qt::LeftButton);
    QTest::mousePress(page->filter_button("Today"), Qt::LeftButton); // replaces the waiting one
    held.release.set_value();
    settle();
    ASSERT_TRUE(page->last_data());
    EXPECT_EQ(page->last_data()->total_screen_time_seconds, 60);
    EXPECT_EQ(page->stat_cards()[0]->value_label()->full_text(), "1m");
    // The old range's result came first and was dropped; nothing else may arrive later.
    QTest::qWait(50);
    EXPECT_EQ(page->last_data()->total_screen_time_seconds, 60);
    EXPECT_EQ(held.calls->load(), 2);
}

TEST_F(ReportsPageTest, AReloadWhileItsRangeIsComputedShowsTheNewerData) {
    // The stored rows change (a reset, an import) while a report of the shown range is being
    // computed; the reload that follows must end with a report read after the change.
    HeldReports held;
    auto rows_changed = std::make_shared<std::atomic<bool>>(false);
    ReportsPageParts s = parts();
    s.compute = held.compute([rows_changed](const ReportRequest&) { return rows_changed->load() ? 60 : 600; });
    make_page(std::move(s));
    page->refresh_data(); // held, reading the old rows
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.calls->load() == 1; }, 10000));
    rows_changed->store(true);
    page->refresh_data(); // the main window's reload after the change
    held.release.set_value();
    settle();
    QTest::qWait(50);
    ASSERT_TRUE(page->last_data());
    EXPECT_EQ(page->last_data()->total_screen_time_seconds, 60);
    EXPECT_FALSE(page->loading());
}

TEST_F(ReportsPageTest, ExportAsksWritesAndReportsFailure) {
    seed().closed("code", "", "2026-03-10T09:00:00Z", "2026-03-10T10:00:00Z");
    make_page();
    press("Today");

    // Cancelled: nothing written. The dialog starts in the Documents folder, or in the home
    // folder while there is none.
    const auto home = m_dir / "home";
    std::filesystem::create_directories(home);
    test::ScopedEnv home_env("HOME", home.c_str());
    test::ScopedEnv config_env("XDG_CONFIG_HOME", nullptr);
    page->export_csv();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Export CSV");
    EXPECT_EQ(asked[0].filter, "CSV (*.csv)");
    EXPECT_EQ(asked[0].suggested.toStdString(), (home / "lumivane_report.csv").string());
    std::filesystem::create_directories(home / "Documents");
    page->export_csv();
    EXPECT_EQ(asked[1].suggested.toStdString(), (home / "Documents" / "lumivane_report.csv").string());

    const auto out = m_dir / "out";
    std::filesystem::create_directories(out);
    answer = QString::fromStdString((out / "report.json").string());
    page->export_json();
    EXPECT_TRUE(messages.empty());
    const std::string json = test::read_file(out / "report.json");
    EXPECT_EQ(json.rfind("{\n  \"range\": \"Today\",\n  \"total_screen_time_seconds\": 3600,", 0), 0u);
    // The next dialog starts where the last export went.
    page->export_csv();
    EXPECT_EQ(asked.back().suggested, QDir(QString::fromStdString(out.string())).filePath("lumivane_report.csv"));
    EXPECT_EQ(asked.back().title, "Export CSV");
    // That folder gone since (a stick pulled out): the dialog starts in Documents again rather
    // than in whatever folder the dashboard was started from.
    const auto stick = m_dir / "stick";
    std::filesystem::create_directories(stick);
    answer = QString::fromStdString((stick / "report.json").string());
    page->export_json();
    std::filesystem::remove_all(stick);
    answer.clear();
    page->export_json();
    EXPECT_EQ(asked.back().suggested.toStdString(), (home / "Documents" / "lumivane_report.json").string());
    EXPECT_TRUE(messages.empty());

#ifdef __linux__
    // An unwritable folder: a message with the reason, and the old file as it was.
    test::write_file(out / "old.csv", "old contents");
    std::filesystem::permissions(out,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    answer = QString::fromStdString((out / "old.csv").string());
    {
        test::UnprivilegedFiles unprivileged;
        page->export_csv();
    }
    std::filesystem::permissions(out, std::filesystem::perms::owner_all);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith("Export Failed: The report could not be saved to "))
        << messages[0].toStdString();
    EXPECT_EQ(test::read_file(out / "old.csv"), "old contents");
#endif
}

TEST_F(ReportsPageTest, PillsAndRows) {
    reports::FilterBtn pill(QStringLiteral("Today"), [](const QString&) {});
    pill.resize(80, 25);
    EXPECT_EQ(pill.highlight_opacity(), 0.0);
    pill.set_active(true);
    EXPECT_EQ(pill.animation()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill.animation()->state() != QAbstractAnimation::Running; }, 2000));
    EXPECT_EQ(pill.highlight_opacity(), 1.0);
    pill.set_active(true); // already active: no new animation
    EXPECT_NE(pill.animation()->state(), QAbstractAnimation::Running);

    // A reused row drops the late icon of the application it showed before.
    std::map<QString, IconCallback> waiting;
    reports::AppTableRow row([&](const QString& name, int size, IconCallback done) {
        EXPECT_EQ(size, reports::AppTableRow::kIconSize);
        waiting[name] = std::move(done);
        return QPixmap();
    });
    row.set_data(QStringLiteral("Firefox"), 59, 0);
    EXPECT_EQ(row.duration_label()->text(), "59s");
    EXPECT_EQ(row.percent_label()->text(), "0%");
    row.set_data(QStringLiteral("VS Code"), 3600, 100);
    EXPECT_EQ(row.duration_label()->text(), "1h");
    QPixmap icon(19, 19);
    icon.fill(Qt::red);
    waiting.at("Firefox")(icon);
    EXPECT_TRUE(row.icon_label()->pixmap().isNull());
    waiting.at("VS Code")(icon);
    EXPECT_FALSE(row.icon_label()->pixmap().isNull());
}

} // namespace
} // namespace lumivane

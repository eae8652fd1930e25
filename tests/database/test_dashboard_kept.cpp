// Figures that a long-lived repository keeps for past days against a fresh computation,
// over the changes that the daemon, the resets and the user make to the data.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "database/dashboard_fixture.h"
#include "database/session_archive.h"
#include "database/sqlite.h"
#include "database/sqlite_db.h"
#include "utils/file_identity.h"

namespace lumivane {
namespace {

class KeptFiguresTest : public test::DashboardFixture {
protected:
    void SetUp() override {
        DashboardFixture::SetUp();
        set_tz("Europe/Berlin"); // local days differ from UTC ones; clocks go forward on 29 March
        m_now = at("2026-03-27T10:00:00Z");
        seed_history();
        m_store = std::make_unique<SQLiteSessionStore>(m_db_path);
        m_store->initialize();
        start("code", "main.cpp", m_now.plus_seconds(-30));
        m_kept = std::make_unique<DashboardRepository>(m_db_path, *m_settings, clock());
    }
    void TearDown() override {
        m_kept.reset();
        m_store.reset();
        DashboardFixture::TearDown();
    }

    static DateTime at(const char* text) { return *parse_timestamp(text); }
    static std::string stamp(const DateTime& t) { return to_storage_timestamp(t); }
    Clock clock() {
        return [this] { return m_now; };
    }

    // Five weeks of a few sessions a day: rows across local midnight, overlapping rows of
    // one application, title changes, short gaps, a row under a second.
    void seed_history() {
        sqlite::Transaction transaction(seed().connection());
        const char* apps[] = {"firefox", "code", "slack", "spotify"};
        for (int d = 0; d < 36; ++d) {
            const DateTime day = at("2026-02-20T00:00:00Z").plus_seconds(d * 86'400.0);
            double t = 6 * 3600.0 + d * 97.0; // 07:00 local and a little later every day
            for (int i = 0; i < 8; ++i) {
                const double length = 300.0 + 37.0 * ((d + i) % 11) + 0.25 * (i % 3);
                const DateTime start = day.plus_seconds(t);
                seed().closed(apps[(d + i) % 4], "Page " + std::to_string(i % 3), stamp(start),
                              stamp(start.plus_seconds(length)));
                t += length + (i % 4 == 0 ? 45.0 : 0.0);
            }
            seed().closed("firefox", "Mail", stamp(day.plus_seconds(t - 200)), stamp(day.plus_seconds(t + 100)));
            seed().closed("slack", "", stamp(day.plus_seconds(t + 500)), stamp(day.plus_seconds(t + 500.4)));
            if (d % 5 == 0) { // a late night: 23:50 to 00:20 local
                seed().closed("code", "late.cpp", stamp(day.plus_seconds(22 * 3600.0 + 50 * 60)),
                              stamp(day.plus_seconds(23 * 3600.0 + 20 * 60)));
            }
        }
        transaction.commit();
    }

    // The daemon's side, through the daemon's own store: a sample every 3 seconds.
    void start(const char* app, const char* title, const DateTime& at) {
        m_open = m_store->start_session(app, title, stamp(at));
        m_open_start = at;
    }
    void heartbeat(double seconds) {
        for (double s = 3; s <= seconds; s += 3) {
            m_now = m_now.plus_seconds(3);
            m_store->record_heartbeat(m_open, stamp(m_now));
        }
    }
    void end() { m_store->end_session(m_open, stamp(m_now), duration_seconds(m_open_start, m_now)); }
    void switch_to(const char* app, const char* title) {
        end();
        start(app, title, m_now);
    }
    // The daemon stops, ending its session, and starts again.
    void stop_daemon_and_restart() {
        end();
        m_store.reset();
        restart_daemon();
        start("code", "again.cpp", m_now);
    }
    // The daemon starts again on the file at its path and closes the rows left open there.
    void restart_daemon() {
        m_store.reset();
        m_store = std::make_unique<SQLiteSessionStore>(m_db_path);
        m_store->initialize();
        m_store->recover_open_sessions(m_now);
    }
    std::int64_t scalar(const char* sql) {
        sqlite::Connection db(m_db_path);
        sqlite::Statement stmt = db.prepare(sql);
        stmt.step();
        return stmt.column_int64(0);
    }
    std::int64_t max_id() { return scalar("SELECT COALESCE(MAX(id), 0) FROM app_sessions"); }
    // The stored duration of a row, as a hand edit could leave it.
    void set_duration(std::int64_t id, std::int64_t seconds) {
        sqlite::Connection db(m_db_path);
        sqlite::Statement set = db.prepare("UPDATE app_sessions SET duration_seconds = ? WHERE id = ?");
        set.bind(1, seconds).bind(2, id).run();
    }
    std::int64_t row_count() { return scalar("SELECT COUNT(*) FROM app_sessions"); }
    // Away (or paused) until `t`: the session ends at its last sample, the next starts at `t`.
    void away_until(const DateTime& t, const char* app, const char* title) {
        end();
        m_now = t;
        start(app, title, m_now);
    }

    // Every figure of the pages, kept against fresh; a step moves the clock past the query
    // cache's lifetime, which a fresh repository does not have.
    void expect_kept_equals_fresh(const std::string& step) {
        SCOPED_TRACE(step);
        DashboardRepository fresh(m_db_path, *m_settings, clock());
        const Date today = local_date_of(m_now);
        for (const Date& day : {today, today.plus_days(-1), today.plus_days(-4)}) {
            EXPECT_EQ(m_kept->load_snapshot(day), fresh.load_snapshot(day)) << day.iso();
        }
        for (int days : {1, 7, 30}) {
            EXPECT_EQ(m_kept->load_app_details(days), fresh.load_app_details(days)) << days;
        }
        for (int days : {7, 30}) {
            EXPECT_EQ(m_kept->load_reports_data(days), fresh.load_reports_data(days)) << days;
        }
        EXPECT_EQ(m_kept->load_reports_data(7, today.plus_days(-20), today.plus_days(-2)),
                  fresh.load_reports_data(7, today.plus_days(-20), today.plus_days(-2)));
        EXPECT_EQ(m_kept->load_insights_data(), fresh.load_insights_data());
        EXPECT_EQ(m_kept->load_timeline_sessions(), fresh.load_timeline_sessions());
        const auto stats = m_kept->get_database_stats();
        ASSERT_TRUE(stats.ok());
        EXPECT_EQ(stats.value.total_sessions, row_count());
        EXPECT_EQ(stats, fresh.get_database_stats());
    }

    DateTime m_now;
    std::unique_ptr<SQLiteSessionStore> m_store;
    std::int64_t m_open = 0;
    DateTime m_open_start;
    std::unique_ptr<DashboardRepository> m_kept;
};

// The same on a new file, and on one that carried an earlier version's read indexes when the
// long-lived repository was made (it replaces them; the fresh ones find the new set).
enum class StartingIndexes { New, Earlier };

class KeptFiguresOnFilesTest : public KeptFiguresTest, public ::testing::WithParamInterface<StartingIndexes> {
protected:
    void SetUp() override {
        KeptFiguresTest::SetUp();
        if (GetParam() == StartingIndexes::Earlier) {
            m_kept.reset();
            sqlite::Connection db(m_db_path);
            db.exec("DROP INDEX idx_app_sessions_duration; DROP INDEX idx_app_sessions_unbounded;");
            db.exec(test::kEarlierDashboardIndexes);
            m_kept = std::make_unique<DashboardRepository>(m_db_path, *m_settings, clock());
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Files, KeptFiguresOnFilesTest,
                         ::testing::Values(StartingIndexes::New, StartingIndexes::Earlier), [](const auto& info) {
                             return info.param == StartingIndexes::New ? "New" : "EarlierIndexes";
                         });

TEST_P(KeptFiguresOnFilesTest, KeptFiguresEqualFreshOnesThroughEveryKindOfChange) {
    const std::filesystem::path older_copy = m_dir / "older.db";
    const std::filesystem::path exported = m_dir / "sessions.json";
    const std::filesystem::path other_file = m_dir / "other.db";
    const struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first calls", [] {}},
        {"heartbeats", [&] { heartbeat(6); }},
        {"a change of window",
         [&] {
             heartbeat(3);
             switch_to("firefox", "News");
             heartbeat(6);
         }},
        {"a row that touches a past day is added",
         [&] {
             seed().closed("slack", "General", "2026-03-24T08:00:00Z", "2026-03-24T08:01:30Z");
             heartbeat(3);
         }},
        {"a copy of the file is taken",
         [&] {
             sqlite::Connection source(m_db_path);
             sqlite::Connection copy(older_copy);
             sqlite::backup_database(source, copy);
             ASSERT_FALSE(export_sessions_json(m_db_path, exported, m_now).error);
             heartbeat(6);
         }},
        {"just before local midnight",
         [&] {
             away_until(at("2026-03-27T22:50:00Z"), "code", "night.cpp"); // 23:50 local
             heartbeat(9 * 60 + 54);
         }},
        {"a session open across local midnight", [&] { heartbeat(45); }},
        {"the session across midnight ends",
         [&] {
             heartbeat(30);
             switch_to("firefox", "Late news");
             heartbeat(6);
         }},
        {"the daemon stops: the open row goes stale", [&] { m_now = m_now.plus_seconds(3600); }},
        {"days pass with the stale row", [&] { m_now = m_now.plus_seconds(2 * 86'400.0); }},
        {"a daemon with a long time-out revives the stale row", [&] { heartbeat(3); }},
        {"the daemon's start-up recovery closes the old row",
         [&] {
             m_store.reset();
             m_store = std::make_unique<SQLiteSessionStore>(m_db_path);
             m_store->initialize();
             m_store->recover_open_sessions(m_now);
             start("code", "again.cpp", m_now);
             heartbeat(6);
         }},
        {"an exclusion is added",
         [&] {
             m_settings->add_excluded_application("Firefox");
             heartbeat(6);
         }},
        {"the exclusion is removed",
         [&] {
             m_settings->remove_excluded_application("Firefox");
             heartbeat(6);
         }},
        {"a second exclusion list",
         [&] {
             m_settings->add_excluded_application("Slack");
             heartbeat(6);
         }},
        {"back to the first list",
         [&] {
             m_settings->remove_excluded_application("Slack");
             heartbeat(6);
         }},
        {"today is reset through this repository",
         [&] {
             ASSERT_TRUE(m_kept->reset_today());
             heartbeat(3);
             switch_to("spotify", "Radio");
             heartbeat(6);
         }},
        {"today is reset through another repository",
         [&] {
             heartbeat(6);
             switch_to("code", "after.cpp");
             heartbeat(6);
             DashboardRepository other(m_db_path, *m_settings, clock());
             ASSERT_TRUE(other.reset_today());
             heartbeat(6);
         }},
        {"two days are reset through another repository while the daemon goes on",
         [&] {
             DashboardRepository other(m_db_path, *m_settings, clock());
             const Date day_before_yesterday = local_date_of(m_now).plus_days(-2);
             ASSERT_TRUE(other.reset_today(start_of_day(day_before_yesterday, local_offset_at(m_now))));
             start("firefox", "Search", m_now); // its row was deleted: the next sample starts anew
             heartbeat(6);
         }},
        {"the sessions exported before are imported again, the reset days among them",
         [&] {
             const SessionImportResult imported = import_sessions_json(m_db_path, exported, m_now);
             ASSERT_FALSE(imported.error);
             ASSERT_GT(imported.added, 0);
             heartbeat(6);
         }},
        {"today is reset through another repository, and the largest id, an imported row, stays",
         [&] {
             const std::int64_t last_id = max_id();
             DashboardRepository other(m_db_path, *m_settings, clock());
             ASSERT_TRUE(other.reset_today());
             ASSERT_EQ(max_id(), last_id);
             start("code", "imported.cpp", m_now);
             heartbeat(6);
         }},
        {"the oldest rows are deleted by another tool",
         [&] {
             sqlite::Connection db(m_db_path);
             db.exec("DELETE FROM app_sessions WHERE id <= 5");
             heartbeat(6);
         }},
        {"a row whose end cannot be read, which counts up to now",
         [&] {
             seed().add("gimp", std::string("Poster"), std::string("2026-03-28T09:00:00Z"), std::string("soon"),
                        std::nullopt);
             heartbeat(6);
         }},
        {"time goes on with that row", [&] { heartbeat(30); }},
        {"a row whose stored duration is far shorter than its times",
         [&] {
             set_duration(seed().closed("slack", "Huddle", "2026-03-21T07:00:00Z", stamp(m_now.plus_seconds(-90))), 30);
             heartbeat(6);
         }},
        {"the file is replaced by an older copy while no page reads the days, and the daemon writes past its "
         "last row",
         [&] {
             const std::int64_t last_id = max_id();
             {
                 sqlite::Connection copy(older_copy);
                 sqlite::Connection live(m_db_path);
                 sqlite::backup_database(copy, live);
             }
             restart_daemon();
             start("code", "restored.cpp", m_now);
             while (max_id() <= last_id) {
                 heartbeat(3);
                 switch_to(max_id() % 2 == 0 ? "firefox" : "code", "Restored");
             }
             heartbeat(6);
         }},
        {"the file is replaced by an older copy",
         [&] {
             sqlite::Connection copy(older_copy);
             sqlite::Connection live(m_db_path);
             sqlite::backup_database(copy, live);
             m_now = m_now.plus_seconds(6);
         }},
        {"the file is replaced by another database whose ids have grown past the last seen",
         [&] {
             const std::int64_t last_id = max_id();
             {
                 test::SeedDatabase other(other_file);
                 sqlite::Transaction transaction(other.connection());
                 for (std::int64_t i = 0; i <= last_id + 20; ++i) {
                     const DateTime start = at("2026-03-10T08:00:00Z").plus_seconds(static_cast<double>(i) * 60.0);
                     other.closed(i % 3 == 0 ? "gimp" : "code", "Other", stamp(start), stamp(start.plus_seconds(50)));
                 }
                 transaction.commit();
                 sqlite::Connection live(m_db_path);
                 sqlite::backup_database(other.connection(), live);
             }
             restart_daemon();
             start("code", "other.cpp", m_now);
             heartbeat(6);
         }},
        {"every row is deleted through another repository, then tracking resumes",
         [&] {
             m_store.reset();
             DashboardRepository other(m_db_path, *m_settings, clock());
             ASSERT_TRUE(other.reset_all());
             m_store = std::make_unique<SQLiteSessionStore>(m_db_path);
             m_store->initialize();
             start("code", "fresh.cpp", m_now);
             heartbeat(6);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        m_now = m_now.plus_seconds(4); // past the query cache's lifetime
        expect_kept_equals_fresh(step.name);
    }
}

// A "Backup Database" copy put back in place of the file, moved over it or copied over it: the
// next reload shows what a fresh start would. The daemon is stopped for a copy over the file;
// a file moved over it the running daemon notices, saving what it holds to a recovery copy.
enum class Replacement { Move, Copy };
enum class Backup { WhileTheRowIsOpen, AfterTheRowClosed, BeforeAReset, BeforeAnImport };

class RestoredBackupTest : public KeptFiguresTest,
                           public ::testing::WithParamInterface<std::tuple<Backup, Replacement>> {
protected:
    std::filesystem::path backup_file() const { return m_dir / "backup.db"; }
    void take_backup() { ASSERT_FALSE(backup_database_file(m_db_path, backup_file())); }
    void stop_daemon() {
        end();
        m_store.reset();
    }
    // Puts the backup in place of the file; the daemon, running again, starts a new session.
    void restore_backup() {
        const bool running = m_store != nullptr;
        if (std::get<Replacement>(GetParam()) == Replacement::Move) {
            std::filesystem::rename(backup_file(), m_db_path);
            if (running) {
                const auto check = m_store->look_after_files(m_now);
                ASSERT_EQ(check.outcome, SQLiteSessionStore::FileCheck::Outcome::DatabaseReplaced);
                ASSERT_TRUE(std::filesystem::exists(check.recovery_copy));
            }
        } else {
            if (running) {
                stop_daemon();
            }
            const auto before = file_identity(m_db_path);
            std::filesystem::copy_file(backup_file(), m_db_path, std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(file_identity(m_db_path), before); // the same file, its content replaced
            m_store.reset();
        }
        if (!m_store) {
            restart_daemon();
        }
        start("code", "restored.cpp", m_now);
        heartbeat(6);
    }
};

TEST_P(RestoredBackupTest, TheNextReloadShowsWhatAFreshStartWould) {
    expect_kept_equals_fresh("before the backup");
    switch (std::get<Backup>(GetParam())) {
    case Backup::WhileTheRowIsOpen:
        // Firefox from 21:00 local yesterday; the copy holds it up to 21:30, the daemon until 23:30.
        away_until(at("2026-03-27T20:00:00Z"), "firefox", "Video");
        heartbeat(30 * 60);
        take_backup();
        heartbeat(2 * 3600);
        stop_daemon();
        m_now = at("2026-03-28T09:00:00Z");
        break;
    case Backup::AfterTheRowClosed:
        heartbeat(60);
        switch_to("firefox", "Video");
        heartbeat(600);
        switch_to("code", "later.cpp");
        take_backup();
        heartbeat(600);
        switch_to("slack", "General");
        heartbeat(60);
        break;
    case Backup::BeforeAReset: {
        // Rows deleted by hand and imported again hold the largest ids; the reset deletes today's
        // rows below them.
        const std::filesystem::path exported = m_dir / "sessions.json";
        away_until(at("2026-03-28T08:00:00Z"), "code", "morning.cpp"); // past every seeded row
        heartbeat(600);
        switch_to("firefox", "Video");
        heartbeat(600);
        ASSERT_FALSE(export_sessions_json(m_db_path, exported, m_now).error);
        {
            sqlite::Connection db(m_db_path);
            db.exec("DELETE FROM app_sessions WHERE start_time < '2026-03-01'");
        }
        const SessionImportResult imported = import_sessions_json(m_db_path, exported, m_now);
        ASSERT_FALSE(imported.error) << *imported.error;
        ASSERT_GT(imported.added, 0) << row_count();
        stop_daemon();
        take_backup();
        const std::int64_t last_id = max_id();
        DashboardRepository other(m_db_path, *m_settings, clock());
        ASSERT_TRUE(other.reset_today());
        ASSERT_EQ(max_id(), last_id);
        break;
    }
    case Backup::BeforeAnImport: {
        const std::filesystem::path exported = m_dir / "sessions.json";
        away_until(at("2026-03-28T08:00:00Z"), "code", "morning.cpp");
        heartbeat(60);
        ASSERT_FALSE(export_sessions_json(m_db_path, exported, m_now).error);
        take_backup();
        {
            sqlite::Connection db(m_db_path);
            db.exec("DELETE FROM app_sessions WHERE start_time < '2026-03-01'");
        }
        ASSERT_GT(import_sessions_json(m_db_path, exported, m_now).added, 0);
        heartbeat(60);
        break;
    }
    }
    m_now = m_now.plus_seconds(4);
    expect_kept_equals_fresh("before the restore");
    restore_backup();
    m_now = m_now.plus_seconds(4);
    expect_kept_equals_fresh("after the restore");
}

std::string restored_backup_name(const ::testing::TestParamInfo<std::tuple<Backup, Replacement>>& info) {
    static const char* backups[] = {"WhileTheRowIsOpen", "AfterTheRowClosed", "BeforeAReset", "BeforeAnImport"};
    return std::string(backups[static_cast<int>(std::get<Backup>(info.param))]) +
           (std::get<Replacement>(info.param) == Replacement::Move ? "Moved" : "Copied");
}

INSTANTIATE_TEST_SUITE_P(Backups, RestoredBackupTest,
                         ::testing::Combine(::testing::Values(Backup::WhileTheRowIsOpen, Backup::AfterTheRowClosed,
                                                              Backup::BeforeAReset, Backup::BeforeAnImport),
                                            ::testing::Values(Replacement::Move, Replacement::Copy)),
                         restored_backup_name);

TEST_F(KeptFiguresTest, ADaylightSavingChangeMovesEveryDayBound) {
    expect_kept_equals_fresh("before the change");
    m_now = at("2026-03-29T10:00:00Z"); // a day on summer time: every local day starts an hour earlier
    heartbeat(6);
    expect_kept_equals_fresh("after the change");
}

// What makes the figures cheap: a past day's rows are read once. A change that neither the
// daemon nor the dashboard makes (here a hand edit of an old closed row) is therefore not
// seen by the kept figures.
TEST_F(KeptFiguresTest, APastDayIsReadOnlyOnce) {
    const auto before = m_kept->load_reports_data(30).value;
    {
        sqlite::Connection db(m_db_path);
        db.exec("UPDATE app_sessions SET app_name = 'gimp' WHERE start_time < '2026-03-20'");
    }
    m_now = m_now.plus_seconds(4);
    DashboardRepository fresh(m_db_path, *m_settings, clock());
    EXPECT_NE(fresh.load_reports_data(30).value->app_usage, before->app_usage);
    EXPECT_EQ(m_kept->load_reports_data(30).value->app_usage, before->app_usage);
}

// The daemon's checkpoints write its log into the file now and then while it tracks; the same
// log stays beside the file, so the past days stay kept (the hand edit stays unseen). Its last
// checkpoint when it stops leaves no log, and the days are read again.
TEST_F(KeptFiguresTest, PastDaysStayKeptAcrossTheDaemonsCheckpointsAndAreReadAgainAfterItStops) {
    const auto past = [&] { return m_kept->load_reports_data(1, Date(2026, 3, 1), Date(2026, 3, 19)).value; };
    const auto before = past();
    {
        sqlite::Connection db(m_db_path);
        db.exec("UPDATE app_sessions SET app_name = 'gimp' WHERE start_time < '2026-03-20'");
    }
    for (int minute = 0; minute < 3; ++minute) {
        heartbeat(60);
        ASSERT_TRUE(sqlite::Connection(m_db_path).checkpoint());
        m_now = m_now.plus_seconds(4);
        EXPECT_EQ(past()->app_usage, before->app_usage) << minute;
    }
    heartbeat(6);
    m_seed.reset(); // the daemon's connection is the file's last one
    stop_daemon_and_restart();
    m_now = m_now.plus_seconds(4);
    EXPECT_NE(past()->app_usage, before->app_usage);
    expect_kept_equals_fresh("after the daemon stopped");
}

// The row count is kept the same way: a reload counts the rows added since, so rows deleted
// by another tool (with neither the smallest nor the largest id) show only in a new repository.
TEST_F(KeptFiguresTest, TheRowCountCountsOnlyTheNewRows) {
    const std::int64_t before = m_kept->get_database_stats().value.total_sessions;
    {
        sqlite::Connection db(m_db_path);
        db.exec("DELETE FROM app_sessions WHERE id BETWEEN 10 AND 19");
    }
    heartbeat(3);
    switch_to("firefox", "News");
    EXPECT_EQ(m_kept->get_database_stats().value.total_sessions, before + 1);
    EXPECT_EQ(DashboardRepository(m_db_path, *m_settings, clock()).get_database_stats().value.total_sessions,
              before - 9);
}

// A page may compute long reports on a worker thread while the interface thread reloads.
TEST_F(KeptFiguresTest, CallsFromTwoThreadsAtOnce) {
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            m_kept->load_reports_data(30);
            m_kept->load_reports_data(7, Date(2026, 2, 1), Date(2026, 3, 27));
            m_kept->get_database_stats();
        }
    });
    for (int i = 0; i < 30; ++i) {
        m_kept->load_snapshot();
        m_kept->load_app_details(7);
        m_kept->load_timeline_sessions();
        m_kept->load_insights_data();
        m_kept->get_database_stats();
    }
    stop = true;
    worker.join();
    expect_kept_equals_fresh("after calls from two threads");
}

// Rows of a damaged or hand-edited file whose stored duration disagrees with their times: every
// read finds each of them by its times, in every range that it overlaps, and the kept figures
// equal fresh ones. Each file also holds one sound row, long before, whose duration bounds the
// range queries.
TEST_F(KeptFiguresTest, RowsWhoseStoredDurationDisagreesWithTheirTimesAreFoundByEveryRead) {
    const Date today = local_date_of(m_now); // Friday 27 March, from 26 March 23:00 UTC
    const Date yesterday = today.plus_days(-1);
    const struct {
        const char* name;
        const char* start;
        std::optional<std::string> end;
        std::optional<std::int64_t> duration;
        std::int64_t today;
        std::int64_t yesterday;
        std::int64_t month; // the last 30 days
    } cases[] = {
        {"a duration of minutes for a row of hours", "2026-03-26T14:00:00Z", "2026-03-27T08:00:00Z", 600, 32400, 32400,
         64800 + 600},
        {"a duration of minutes for a row of weeks (the sound row lies within it)", "2026-03-01T10:00:00Z",
         "2026-03-27T08:00:00Z", 120, 32400, 86400, 26 * 86400 - 7200},
        {"an end that cannot be read beside a stored duration", "2026-03-20T08:00:00Z", "soon", 300, 39600, 86400,
         7 * 86400 + 7200 + 600},
        {"an end in another offset that sorts before the range", "2026-03-26T20:00:00Z", "2026-03-26T20:00:00-13:00",
         60, 36000, 10800, 46800 + 600},
        {"a start in another offset that sorts after the range", "2026-03-27T05:00:00+08:00", "2026-03-26T22:00:00Z",
         3600, 0, 3600, 3600 + 600},
        {"no stored duration", "2026-03-26T20:00:00Z", "2026-03-27T01:00:00Z", std::nullopt, 7200, 10800, 18000 + 600},
        {"an end on 30 February, which cannot be read", "2026-02-28T10:00:00Z", "2026-02-30T10:00:00Z", 60, 39600,
         86400, 27 * 86400},
        {"an end at 24:00, which cannot be read", "2026-03-26T20:00:00Z", "2026-03-26T24:00:00Z", 14400, 39600, 10800,
         50400 + 600},
        {"a duration longer than any calendar", "2026-03-26T14:00:00Z", "2026-03-27T08:00:00Z", 10'000'000'000'000,
         32400, 32400, 64800 + 600},
    };
    // Read through the dashboard's index of such rows, and from a file without it (one that
    // could not be written when the dashboard started).
    for (const bool indexed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? "" : ", without the index"));
            test::TempDir dir;
            const auto path = dir / "lumivane.db";
            const auto drop_index = [&] {
                if (!indexed) {
                    sqlite::Connection(path).exec("DROP INDEX IF EXISTS idx_app_sessions_unbounded");
                }
            };
            {
                test::SeedDatabase db(path);
                db.closed("firefox", "Mail", "2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z");
                const std::int64_t id = db.add("code", std::string("damaged.cpp"), std::string(c.start), c.end, c.end);
                sqlite::Statement set =
                    db.connection().prepare("UPDATE app_sessions SET duration_seconds = ? WHERE id = ?");
                if (c.duration) {
                    set.bind(1, *c.duration);
                } else {
                    set.bind_null(1);
                }
                set.bind(2, id).run();
            }
            // The kept repository first reads what the Dashboard and the Reports page read at start,
            // so its later figures rest on the days it keeps from those reads.
            DashboardRepository kept(path, *m_settings, clock());
            drop_index();
            kept.load_snapshot();
            kept.load_reports_data(7);

            const DashboardSnapshot snapshot = kept.load_snapshot();
            EXPECT_EQ(snapshot.total_today_seconds, c.today);
            EXPECT_EQ(snapshot.total_yesterday_seconds, c.yesterday);
            EXPECT_EQ(kept.load_reports_data(1).value->total_screen_time_seconds, c.today);
            EXPECT_EQ(kept.load_reports_data(1, yesterday, yesterday).value->total_screen_time_seconds, c.yesterday);
            EXPECT_EQ(kept.load_reports_data(30).value->total_screen_time_seconds, c.month);

            DashboardRepository fresh(path, *m_settings, clock());
            drop_index();
            EXPECT_EQ(fresh.load_reports_data(30).value->total_screen_time_seconds, c.month);
            EXPECT_EQ(fresh.load_snapshot(yesterday).total_today_seconds, c.yesterday);
            std::int64_t details = 0;
            for (const AppDetailedStats& app : fresh.load_app_details(1).value) {
                details += app.duration_seconds;
            }
            EXPECT_EQ(details, c.today);
            std::int64_t timeline = 0;
            for (const TimelineSession& session : fresh.load_timeline_sessions().value) {
                timeline += session.duration_seconds;
            }
            EXPECT_EQ(timeline, c.today);
            const auto insights = fresh.load_insights_data().value;
            EXPECT_EQ(insights ? insights->most_used_app_duration : 0, c.today);

            // The latest date is that of the largest stored end (an open row's start standing in).
            std::optional<Date> latest;
            {
                sqlite::Connection db(path);
                sqlite::Statement last = db.prepare("SELECT MAX(COALESCE(end_time, start_time)) FROM app_sessions");
                last.step();
                if (const auto at = parse_timestamp(last.column_text(0))) {
                    const CivilTime civil = at->civil();
                    latest = Date(civil.year, civil.month, civil.day);
                }
            }
            EXPECT_EQ(fresh.get_database_stats().value.latest_date, latest);
            EXPECT_EQ(kept.get_database_stats(), fresh.get_database_stats());
        }
    }
}

// Durations stored as text (a hand edit, or a spreadsheet's empty cell imported with another
// tool) hide no other row: a sound row across midnight is found by every read of either day.
TEST_F(KeptFiguresTest, DurationsStoredAsTextHideNoRowFromAnyRead) {
    const Date today = local_date_of(m_now); // Friday 27 March, from 26 March 23:00 UTC
    const Date yesterday = today.plus_days(-1);
    using Value = std::variant<std::int64_t, std::string>;
    const struct {
        const char* name;
        Value across; // of the row from 26 March 20:00 to 27 March 02:00 UTC
        Value other;  // of a row of 10 minutes on 10 March
    } cases[] = {
        {"a word beside whole seconds", Value(std::int64_t{21600}), Value("n/a")},
        {"empty text beside whole seconds", Value(std::int64_t{21600}), Value("")},
        {"a word beside the seconds followed by a unit", Value("21600 s"), Value("n/a")},
    };
    for (const bool indexed : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? "" : ", without the index"));
            test::TempDir dir;
            const auto path = dir / "lumivane.db";
            {
                test::SeedDatabase db(path);
                sqlite::Statement set =
                    db.connection().prepare("UPDATE app_sessions SET duration_seconds = ? WHERE id = ?");
                const auto add = [&](const char* start, const char* end, const Value& duration) {
                    const std::int64_t id = db.closed("code", "night.cpp", start, end);
                    set.reset();
                    std::visit([&](const auto& value) { set.bind(1, value); }, duration);
                    set.bind(2, id).run();
                };
                add("2026-03-10T09:00:00Z", "2026-03-10T09:10:00Z", c.other);
                add("2026-03-26T20:00:00Z", "2026-03-27T02:00:00Z", c.across);
            }
            const auto repository = [&] {
                auto made = std::make_unique<DashboardRepository>(path, *m_settings, clock());
                if (!indexed) {
                    sqlite::Connection(path).exec("DROP INDEX IF EXISTS idx_app_sessions_unbounded");
                }
                return made;
            };
            const auto kept = repository();
            kept->load_snapshot();
            kept->load_reports_data(7);

            const auto fresh = repository();
            EXPECT_EQ(fresh->load_reports_data(1).value->total_screen_time_seconds, 10800);
            EXPECT_EQ(fresh->load_reports_data(1, yesterday, yesterday).value->total_screen_time_seconds, 10800);
            std::int64_t timeline = 0;
            for (const TimelineSession& session : fresh->load_timeline_sessions().value) {
                timeline += session.duration_seconds;
            }
            EXPECT_EQ(timeline, 10800);
            EXPECT_EQ(fresh->load_reports_data(30).value->total_screen_time_seconds, 21600 + 600);
            EXPECT_EQ(fresh->get_database_stats().value.latest_date, today);
            EXPECT_EQ(kept->load_reports_data(1).value->total_screen_time_seconds, 10800);
            EXPECT_EQ(kept->load_reports_data(30).value->total_screen_time_seconds, 21600 + 600);
            EXPECT_EQ(kept->get_database_stats(), fresh->get_database_stats());
        }
    }
}

TEST_F(KeptFiguresTest, YesterdaysSwitchesFollowTheSameGroupingAsToday) {
    // The same sessions today and yesterday give the same switches, whatever their gaps.
    const struct {
        const char* name;
        std::vector<std::tuple<const char*, double, double>> rows; // app, start and end in seconds after 08:00 local
    } cases[] = {
        {"gap of exactly 60 s joins", {{"code", 0, 600}, {"code", 660, 700}, {"firefox", 700, 710}}},
        {"gap of 60.5 s splits", {{"code", 0, 600}, {"code", 660.5, 700}}},
        {"A B A", {{"code", 0, 600}, {"firefox", 600, 601}, {"code", 601, 900}}},
        {"overlap joins", {{"code", 0, 600}, {"code", 300, 400}, {"code", 450, 1000}}},
        {"under a second counts nowhere", {{"code", 0, 600}, {"firefox", 600, 600.8}, {"code", 600.8, 900}}},
        {"gap from the latest end", {{"code", 0, 1000}, {"code", 100, 200}, {"code", 1050, 1100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "lumivane.db";
        {
            test::SeedDatabase db(path);
            for (const DateTime& base : {at("2026-03-26T07:00:00Z"), at("2026-03-27T07:00:00Z")}) {
                for (const auto& [app, start, end] : c.rows) {
                    db.closed(app, "", stamp(base.plus_seconds(start)), stamp(base.plus_seconds(end)));
                }
            }
        }
        DashboardRepository repo(path, *m_settings, clock());
        const auto insights = repo.load_insights_data().value;
        ASSERT_TRUE(insights);
        EXPECT_EQ(insights->switches_yesterday, insights->switches_today);
    }
}

} // namespace
} // namespace lumivane

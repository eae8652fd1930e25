// The dashboard's read indexes: a file made with an earlier version's indexes is read as
// before and gets the new ones once, and every statement over the open row and the stored
// durations goes through an index with either set.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database/dashboard_fixture.h"
#include "database/read_statements.h"
#include "database/sqlite.h"
#include "database/sqlite_db.h"

namespace lumivane {
namespace {

namespace statements = dashboard_detail::statements;

constexpr const char* kNow = "2026-03-27T10:00:00Z";

using test::kEarlierDashboardIndexes;

// Everything the pages read, from one repository.
struct Figures {
    DashboardSnapshot today;
    DashboardSnapshot yesterday;
    ReadResult<std::optional<ActiveAppStatus>> active;
    ReadResult<std::vector<TimelineSession>> timeline;
    ReadResult<std::vector<AppDetailedStats>> apps;
    ReadResult<std::optional<ReportsData>> reports;
    ReadResult<std::optional<InsightsData>> insights;
    std::int64_t total_sessions = 0;
    std::optional<Date> earliest;
    std::optional<Date> latest;

    friend bool operator==(const Figures&, const Figures&) = default;
};

class ReadIndexesTest : public test::DashboardFixture {
protected:
    void SetUp() override {
        DashboardFixture::SetUp();
        set_tz("UTC");
        {
            SQLiteSessionStore store(m_db_path);
            store.initialize(SQLiteSessionStore::Backup::Keep);
        }
        seed().closed("firefox", "News", "2026-03-26T08:00:00Z", "2026-03-26T09:00:00Z");
        seed().closed("code", "main.cpp", "2026-03-27T07:00:00Z", "2026-03-27T08:30:00Z");
        // Rows without a stored duration: an end that cannot be read (counts up to now), and
        // a long row from two days back whose duration was never written, which only the
        // statement for such rows finds.
        seed().add("gimp", std::string("Poster"), std::string("2026-03-27T06:00:00Z"), std::string("soon"),
                   std::nullopt);
        seed().connection().exec("INSERT INTO app_sessions (app_name, window_title, start_time, end_time, "
                                 "duration_seconds, last_heartbeat_time) VALUES ('slack', 'General', "
                                 "'2026-03-25T10:00:00Z', '2026-03-27T09:00:00Z', NULL, '2026-03-27T09:00:00Z')");
        seed().open("code", "tests.cpp", "2026-03-27T08:30:00Z", "2026-03-27T09:59:55Z");
    }

    Figures figures() {
        DashboardRepository repo = repository(kNow);
        const Date today(2026, 3, 27);
        const auto stats = repo.get_database_stats();
        return Figures{repo.load_snapshot(today), repo.load_snapshot(today.plus_days(-1)),
                       repo.load_active_app(),    repo.load_timeline_sessions(),
                       repo.load_app_details(7),  repo.load_reports_data(7),
                       repo.load_insights_data(), stats.value.total_sessions,
                       stats.value.earliest_date, stats.value.latest_date};
    }

    // Name and statement of every index of the table.
    std::map<std::string, std::string> indexes() {
        sqlite::Connection db(m_db_path, sqlite::Connection::Mode::ReadOnly);
        sqlite::Statement stmt =
            db.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'app_sessions'");
        std::map<std::string, std::string> found;
        while (stmt.step()) {
            found.emplace(stmt.column_text(0), stmt.column_text(1));
        }
        return found;
    }

    std::int64_t schema_version() {
        sqlite::Connection db(m_db_path, sqlite::Connection::Mode::ReadOnly);
        sqlite::Statement stmt = db.prepare("PRAGMA schema_version");
        stmt.step();
        return stmt.column_int64(0);
    }
};

TEST_F(ReadIndexesTest, AFileWithTheEarlierIndexesIsReadAsBeforeAndGetsTheNewOnesOnce) {
    seed().connection().exec(kEarlierDashboardIndexes);
    const auto earlier = indexes();

    Figures before;
    {
        // Another connection holds the write lock beyond the time-out: the indexes stay as
        // they are and the file is read through them.
        sqlite::Connection writer(m_db_path);
        sqlite::Transaction lock(writer, "BEGIN IMMEDIATE");
        before = figures();
        EXPECT_EQ(indexes(), earlier);
    }
    EXPECT_TRUE(before.today.read_state == ReadState::Read) << before.today.status_message;
    EXPECT_EQ(before.today.total_today_seconds, 10 * 3600); // every row of the day, up to now
    ASSERT_FALSE(before.today.all_apps.empty());
    EXPECT_EQ(before.today.all_apps.front().duration_seconds, 9 * 3600); // the row without a stored duration
    EXPECT_TRUE(before.active.value.has_value());
    EXPECT_EQ(before.total_sessions, 5);

    const Figures after = figures();
    EXPECT_EQ(after, before);
    const auto now = indexes();
    EXPECT_FALSE(now.contains("idx_app_sessions_open"));
    ASSERT_TRUE(now.contains("idx_app_sessions_duration"));
    EXPECT_NE(now.at("idx_app_sessions_duration").find("WHERE duration_seconds IS NOT NULL"), std::string::npos);
    EXPECT_FALSE(now.contains("idx_app_sessions_no_duration"));
    EXPECT_TRUE(now.contains("idx_app_sessions_unbounded"));
    for (const char* kept : {"idx_app_sessions_single_open", "idx_app_sessions_times", "idx_app_sessions_app_name"}) {
        EXPECT_EQ(now.at(kept), earlier.at(kept)) << kept;
    }

    // Once: the next start finds nothing to do and writes nothing.
    const std::int64_t version = schema_version();
    EXPECT_EQ(figures(), after);
    EXPECT_EQ(schema_version(), version);
}

enum class IndexSet { Current, Earlier };

class StatementPlanTest : public ReadIndexesTest, public ::testing::WithParamInterface<IndexSet> {};

// Each statement's plan names the indexes it rests on, and none reads the whole table or
// walks the times index over the whole history.
TEST_P(StatementPlanTest, EveryStatementGoesThroughAnIndex) {
    if (GetParam() == IndexSet::Current) {
        repository(kNow); // makes the read indexes
    } else {
        seed().connection().exec(kEarlierDashboardIndexes); // a file that could not be changed since
    }
    const bool current = GetParam() == IndexSet::Current;
    const char* durations = "idx_app_sessions_duration";
    const char* times = "idx_app_sessions_times";
    struct Case {
        const char* name;
        std::string sql;
        std::vector<const char*> through;
    };
    std::vector<Case> cases = {
        {"the open row", std::string(statements::kOpenRow), {"idx_app_sessions_single_open"}},
        {"the longest duration", std::string(statements::kLongestDuration), {durations}},
        {"the longest duration beside texts", std::string(statements::kLongestDurationBesideTexts), {durations}},
        {"rows near the range", statements::with_ids(statements::kNearRows, false), {times}},
        {"rows near the range, with their ids", statements::with_ids(statements::kNearRows, true), {times}},
        {"open rows begun earlier",
         statements::with_ids(statements::kEarlyRows, false),
         {"idx_app_sessions_single_open"}},
        {"open rows begun earlier, with their ids",
         statements::with_ids(statements::kEarlyRows, true),
         {"idx_app_sessions_single_open"}},
        {"a row by its id", std::string(statements::kRowById), {"INTEGER PRIMARY KEY (rowid=?)"}},
        {"the new rows' times", std::string(statements::kNewRowsTimes), {"INTEGER PRIMARY KEY (rowid>? AND rowid<?)"}},
        {"the kept rows' check", std::string(statements::kRowIdsSync), {"idx_app_sessions_single_open"}},
        {"the rows' count", std::string(statements::kRowCount), {}},
        {"the count of new rows", std::string(statements::kNewRowCount), {"INTEGER PRIMARY KEY (rowid>? AND rowid<?)"}},
        {"the first start", std::string(statements::kFirstStart), {times}},
        {"the last start", std::string(statements::kLastStart), {times}},
        {"the last start below another", std::string(statements::kLastStartBefore), {times}},
        {"the last end near the last start", std::string(statements::kLastEndFrom), {times}},
    };
    if (current) {
        // A file without the index is read whole once instead.
        cases.push_back({"the unbounded rows", statements::unbounded_rows(), {"idx_app_sessions_unbounded"}});
    }
    sqlite::Connection db(m_db_path, sqlite::Connection::Mode::ReadWrite);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sqlite::Statement plan = statements::prepare(db, "EXPLAIN QUERY PLAN " + std::string(c.sql));
        std::string lines;
        while (plan.step()) {
            const std::string detail = plan.column_text(3);
            lines += detail + "\n";
            EXPECT_NE(detail, "SCAN app_sessions");
            EXPECT_EQ(detail.find("SCAN app_sessions USING INDEX idx_app_sessions_times"), std::string::npos);
            EXPECT_EQ(detail.find("SCAN app_sessions USING COVERING INDEX idx_app_sessions_times"), std::string::npos);
        }
        for (const char* index : c.through) {
            EXPECT_NE(lines.find(index), std::string::npos) << index << " in\n" << lines;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(IndexSets, StatementPlanTest, ::testing::Values(IndexSet::Current, IndexSet::Earlier),
                         [](const auto& info) { return info.param == IndexSet::Current ? "Current" : "Earlier"; });

} // namespace
} // namespace lumivane

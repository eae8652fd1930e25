#include <gtest/gtest.h>

#include <filesystem>

#include "database/dashboard_fixture.h"
#include "database/sqlite_db.h"

namespace lumivane {
namespace {

using AdminTest = test::DashboardFixture;

constexpr const char* kNow = "2026-03-10T12:00:00Z";

struct StoredRow {
    std::string title;
    std::string start;
    std::optional<std::string> end;
    std::optional<std::int64_t> duration;
    std::optional<std::string> heartbeat;

    friend bool operator==(const StoredRow&, const StoredRow&) = default;
};

void PrintTo(const StoredRow& r, std::ostream* os) {
    *os << r.title << " " << r.start << " - " << r.end.value_or("null") << " ("
        << (r.duration ? std::to_string(*r.duration) : "null") << ", hb " << r.heartbeat.value_or("null") << ")";
}

std::vector<StoredRow> stored_rows(const std::filesystem::path& path) {
    sqlite::Connection db(path, sqlite::Connection::Mode::ReadOnly);
    auto stmt = db.prepare("SELECT window_title, start_time, end_time, duration_seconds, last_heartbeat_time "
                           "FROM app_sessions ORDER BY id");
    std::vector<StoredRow> rows;
    while (stmt.step()) {
        rows.push_back(StoredRow{stmt.column_text(0), stmt.column_text(1), stmt.column_text_opt(2),
                                 stmt.is_null(3) ? std::nullopt : std::optional(stmt.column_int64(3)),
                                 stmt.column_text_opt(4)});
    }
    return rows;
}

TEST_F(AdminTest, DatabaseStatistics) {
    EXPECT_EQ(repository(kNow).get_database_stats().value, DashboardRepository::DatabaseStats{});

    seed(); // an empty table
    auto stats = repository(kNow).get_database_stats().value;
    EXPECT_EQ(stats.size_bytes, static_cast<std::int64_t>(std::filesystem::file_size(m_db_path)));
    EXPECT_GT(stats.size_bytes, 0);
    EXPECT_EQ(stats.total_sessions, 0);
    EXPECT_FALSE(stats.earliest_date);
    EXPECT_FALSE(stats.latest_date);

    seed().open("code", "", "2026-03-08T23:30:00Z", "2026-03-08T23:40:00Z");
    stats = repository(kNow).get_database_stats().value;
    EXPECT_EQ(stats.total_sessions, 1);
    EXPECT_EQ(stats.earliest_date, Date(2026, 3, 8));
    EXPECT_EQ(stats.latest_date, Date(2026, 3, 8));

    // The last end belongs to a long row that began well before the last start.
    seed().closed("code", "", "2026-03-01T10:00:00Z", "2026-03-11T00:30:00Z");
    seed().closed("code", "", "2026-03-09T00:00:00Z", "2026-03-09T00:10:00Z");
    stats = repository(kNow).get_database_stats().value;
    EXPECT_EQ(stats.total_sessions, 3);
    EXPECT_EQ(stats.earliest_date, Date(2026, 3, 1));
    EXPECT_EQ(stats.latest_date, Date(2026, 3, 11));

    // A closed row without a stored duration still counts.
    seed().add("code", "", "2026-02-01T10:00:00Z", "2026-03-12T10:00:00Z", std::nullopt);
    seed().connection().exec(
        "UPDATE app_sessions SET duration_seconds = NULL WHERE start_time = '2026-02-01T10:00:00Z'");
    stats = repository(kNow).get_database_stats().value;
    EXPECT_EQ(stats.earliest_date, Date(2026, 2, 1));
    EXPECT_EQ(stats.latest_date, Date(2026, 3, 12));
}

TEST_F(AdminTest, StatisticsOfABrokenFileKeepItsSize) {
    test::write_file(m_db_path, std::string(5000, 'x'));
    const auto stats = repository(kNow).get_database_stats().value;
    EXPECT_EQ(stats, (DashboardRepository::DatabaseStats{5000, 0, std::nullopt, std::nullopt}));
}

TEST_F(AdminTest, DetectedApplicationsOnceEachSortedWithoutUnknown) {
    EXPECT_TRUE(repository(kNow).get_all_detected_applications().value.empty());
    exclude({"Slack"});
    seed().closed("slack", "General", "2026-03-01T10:00:00Z", "2026-03-01T10:10:00Z");
    seed().closed("code", "a.cpp", "2026-03-01T10:10:00Z", "2026-03-01T10:20:00Z");
    seed().closed("code", "b.cpp", "2026-03-01T10:20:00Z", "2026-03-01T10:30:00Z");
    seed().closed("", "nothing", "2026-03-01T10:30:00Z", "2026-03-01T10:40:00Z");
    seed().add("zeta-tool", std::nullopt, "2026-03-01T10:40:00Z", "2026-03-01T10:50:00Z", std::nullopt);
    seed().closed("apricot", "", "2026-03-01T10:50:00Z", "2026-03-01T11:00:00Z");
    // Hosts whose titles decide the name.
    seed().closed("lumivane-dashboardd", "Editor", "2026-03-01T11:00:00Z", "2026-03-01T11:10:00Z");
    seed().closed("lumivane-dashboardd", "Lumivane - Select Date", "2026-03-01T11:10:00Z", "2026-03-01T11:20:00Z");
    seed().closed("ApplicationFrameHost.exe", "Calculator", "2026-03-01T11:20:00Z", "2026-03-01T11:30:00Z");
    EXPECT_EQ(repository(kNow).get_all_detected_applications().value,
              (std::vector<std::string>{"Apricot", "Calculator", "Lumivane", "Lumivane Dashboardd", "Slack", "VS Code",
                                        "Zeta Tool"}));
}

TEST_F(AdminTest, ResetTodayFromLocalMidnightCutsRowsAcrossIt) {
    set_tz("Europe/Berlin"); // today began at 23:00 UTC on the 9th
    seed().closed("code", "before", "2026-03-09T21:00:00Z", "2026-03-09T22:00:00Z");
    seed().closed("code", "across", "2026-03-09T22:30:00.250000Z", "2026-03-09T23:30:00Z");
    seed().closed("code", "ends at midnight", "2026-03-09T22:50:00Z", "2026-03-09T23:00:00Z");
    seed().closed("code", "at midnight", "2026-03-09T23:00:00Z", "2026-03-09T23:10:00Z");
    seed().closed("code", "just after", "2026-03-09T23:00:00.500000Z", "2026-03-09T23:10:00Z");
    seed().closed("code", "later", "2026-03-10T08:00:00Z", "2026-03-10T09:00:00Z");
    seed().open("code", "open since yesterday", "2026-03-09T22:40:00Z", "2026-03-10T11:59:58Z");

    auto repo = repository(kNow);
    ASSERT_EQ(repo.load_app_details(1).value.at(0).duration_seconds, 13 * 3600); // the open row covers today so far
    const auto result = repo.reset_today();
    EXPECT_TRUE(result) << result.error;
    EXPECT_EQ(stored_rows(m_db_path),
              (std::vector<StoredRow>{
                  {"before", "2026-03-09T21:00:00Z", "2026-03-09T22:00:00Z", 3600, "2026-03-09T22:00:00Z"},
                  {"across", "2026-03-09T22:30:00.250000Z", "2026-03-09T23:00:00Z", 1799, "2026-03-09T23:00:00Z"},
                  {"ends at midnight", "2026-03-09T22:50:00Z", "2026-03-09T23:00:00Z", 600, "2026-03-09T23:00:00Z"},
                  {"open since yesterday", "2026-03-09T22:40:00Z", std::nullopt, std::nullopt, "2026-03-10T11:59:58Z"},
              }));
    EXPECT_EQ(result.kept_open_session, "VS Code");
}

TEST_F(AdminTest, ResetTodayAtAGivenInstantDeletesAnOpenRowOfToday) {
    seed().closed("code", "across", "2026-03-09T23:30:00Z", "2026-03-10T00:10:00Z");
    seed().open("code", "open today", "2026-03-10T00:00:00Z", "2026-03-10T11:59:58Z");
    const auto result = repository(kNow).reset_today(*parse_timestamp("2026-03-10T00:00:00Z"));
    EXPECT_TRUE(result) << result.error;
    EXPECT_EQ(stored_rows(m_db_path), (std::vector<StoredRow>{{"across", "2026-03-09T23:30:00Z", "2026-03-10T00:00:00Z",
                                                               1800, "2026-03-10T00:00:00Z"}}));
    EXPECT_EQ(result.kept_open_session, std::nullopt) << "the open row went";
}

TEST_F(AdminTest, ResetsReportFailure) {
    // Another connection holds the write lock beyond the busy time-out.
    seed().closed("code", "", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    auto repo = repository(kNow);
    {
        sqlite::Transaction hold(seed().connection(), "BEGIN IMMEDIATE");
        const auto result = repo.reset_today();
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(stored_rows(m_db_path).size(), 1u);

    test::write_file(m_dir / "broken.db", std::string(4096, 'x'));
    DashboardRepository broken(m_dir / "broken.db", *m_settings, test::fixed_clock(kNow));
    EXPECT_FALSE(broken.reset_all());
    EXPECT_FALSE(broken.reset_today());
    // Nothing to reset is no failure.
    DashboardRepository missing(m_dir / "missing.db", *m_settings, test::fixed_clock(kNow));
    EXPECT_TRUE(missing.reset_all());
    EXPECT_TRUE(missing.reset_today());
}

TEST_F(AdminTest, ResetAllWipesTheTableTheBackupAndTheCache) {
    seed().connection().exec("PRAGMA journal_mode=WAL"); // as the daemon keeps its file, open all along
    seed().closed("code", "secret title", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z");
    seed().open("firefox", "another secret", "2026-03-10T11:00:00Z", "2026-03-10T11:59:58Z");
    const auto backup = m_dir / "backups" / "lumivane_auto_backup.db";
    std::filesystem::create_directories(backup.parent_path());
    {
        sqlite::Connection copy(backup);
        sqlite::backup_database(seed().connection(), copy);
    }
    auto repo = repository(kNow);
    ASSERT_EQ(repo.get_all_detected_applications().value.size(), 2u);

    const auto result = repo.reset_all();
    EXPECT_TRUE(result) << result.error;
    EXPECT_TRUE(stored_rows(m_db_path).empty());
    EXPECT_TRUE(repo.get_all_detected_applications().value.empty());
    EXPECT_EQ(repo.get_database_stats().value.total_sessions, 0);
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_TRUE(stored_rows(backup).empty());
    EXPECT_EQ(test::read_file(backup).find("secret"), std::string::npos);
    for (const char* suffix : {"", "-wal"}) {
        EXPECT_EQ(test::read_file(m_db_path.string() + suffix).find("secret"), std::string::npos) << suffix;
    }
}

} // namespace
} // namespace lumivane

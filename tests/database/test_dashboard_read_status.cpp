// Every read says whether it reached the data: a missing, an empty and a foreign file each
// give the operation's empty result with a status a page can show.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "database/dashboard_fixture.h"
#include "database/sqlite_db.h"

namespace lumivane {
namespace {

using ReadStatusTest = test::DashboardFixture;

constexpr const char* kNow = "2026-03-10T12:00:00Z";

struct Operation {
    const char* name;
    // The status of the call, and whether its result is the empty one.
    std::function<std::pair<ReadStatus, bool>(DashboardRepository&)> read;
};

const Operation kOperations[] = {
    {"snapshot",
     [](DashboardRepository& r) {
         const DashboardSnapshot s = r.load_snapshot();
         return std::pair(s.status(), s.all_apps.empty() && s.total_today_seconds == 0);
     }},
    {"active app",
     [](DashboardRepository& r) {
         const auto x = r.load_active_app();
         return std::pair(x.status, !x.value);
     }},
    {"timeline",
     [](DashboardRepository& r) {
         const auto x = r.load_timeline_sessions();
         return std::pair(x.status, x.value.empty());
     }},
    {"applications",
     [](DashboardRepository& r) {
         const auto x = r.load_app_details(7);
         return std::pair(x.status, x.value.empty());
     }},
    {"insights",
     [](DashboardRepository& r) {
         const auto x = r.load_insights_data();
         return std::pair(x.status, !x.value);
     }},
    {"reports",
     [](DashboardRepository& r) {
         const auto x = r.load_reports_data(7); // a readable range always has its days
         return std::pair(x.status, !x.value || x.value->total_screen_time_seconds == 0);
     }},
    {"database stats",
     [](DashboardRepository& r) {
         const auto x = r.get_database_stats();
         return std::pair(x.status, x.value.total_sessions == 0 && !x.value.earliest_date);
     }},
    {"detected applications",
     [](DashboardRepository& r) {
         const auto x = r.get_all_detected_applications();
         return std::pair(x.status, x.value.empty());
     }},
};

TEST_F(ReadStatusTest, EveryOperationTellsWhyItsResultIsEmpty) {
    const struct {
        const char* name;
        std::optional<std::string> content; // none: no file
        ReadState state;
        std::string message;
    } files[] = {
        {"missing file", std::nullopt, ReadState::DatabaseMissing, "Database not found: " + m_db_path.string()},
        {"zero-byte file", "", ReadState::CouldNotRead, "Could not read database: no such table: app_sessions"},
        {"not a database", std::string(4096, 'x'), ReadState::CouldNotRead,
         "Could not read database: file is not a database"},
    };
    for (const auto& file : files) {
        std::filesystem::remove(m_db_path);
        if (file.content) {
            test::write_file(m_db_path, *file.content);
        }
        testing::internal::CaptureStderr();
        auto repo = repository(kNow);
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(std::string(file.name) + ", " + op.name);
            const auto [status, empty] = op.read(repo);
            EXPECT_EQ(status.state, file.state);
            EXPECT_EQ(status.message, file.message);
            EXPECT_FALSE(status.ok());
            EXPECT_TRUE(empty);
        }
        // One warning for the whole round: the state did not change between the reads.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "[Lumivane] Warning: " + file.message + "\n") << file.name;
        EXPECT_EQ(std::filesystem::exists(m_db_path), file.content.has_value());
        if (file.content) {
            EXPECT_EQ(test::read_file(m_db_path), *file.content) << file.name;
        }
    }
}

TEST_F(ReadStatusTest, ReadableDatabaseIsReadEvenWhenEmpty) {
    seed(); // the table without rows: no usage, but read
    auto repo = repository(kNow);
    testing::internal::CaptureStderr();
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.name);
        const auto [status, empty] = op.read(repo);
        EXPECT_EQ(status, ReadStatus::read());
        EXPECT_EQ(status.message, "Connected to Lumivane database");
        EXPECT_TRUE(empty);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ReadStatusTest, AWarningForEachChangeOfStateNotForEachRefresh) {
    auto repo = repository(kNow);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        repo.load_timeline_sessions(); // missing, three refreshes
    }
    seed();
    repo.load_timeline_sessions(); // readable again: nothing to warn about
    m_seed.reset();
    test::write_file(m_db_path, std::string(4096, 'x'));
    repo.load_app_details(1);
    repo.load_app_details(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[Lumivane] Warning: Database not found: " + m_db_path.string() +
                       "\n[Lumivane] Warning: Could not read database: file is not a database\n");
}

TEST_F(ReadStatusTest, AReadThatKeepsFailingWhileOthersSucceedIsReportedOnce) {
    // A table (without row ids of its own) that the live application can read but the range
    // figures cannot.
    {
        sqlite::Connection db(m_db_path);
        db.exec("CREATE TABLE app_sessions (app_name TEXT NOT NULL, window_title TEXT, start_time TEXT NOT NULL, "
                "end_time TEXT, duration_seconds INTEGER, last_heartbeat_time TEXT)");
    }
    auto repo = repository(kNow);
    testing::internal::CaptureStderr();
    for (int refresh = 0; refresh < 3; ++refresh) {
        EXPECT_EQ(repo.load_snapshot().read_state, ReadState::CouldNotRead);
        for (int second = 0; second < 5; ++second) {
            EXPECT_TRUE(repo.load_active_app().ok()); // every second, whichever page is shown
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Lumivane] Warning: Could not read database: no such column: id\n");
}

} // namespace
} // namespace lumivane

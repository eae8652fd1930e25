// The SQLite layer's waits and copies that a long operation of the dashboard can stop.

#include "database/sqlite_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "support/temp_dir.h"

namespace lumivane::sqlite {
namespace {

using Clock = std::chrono::steady_clock;

class SqliteLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection db(m_path);
        db.exec("CREATE TABLE t (x TEXT)");
    }

    test::TempDir m_dir;
    std::filesystem::path m_path = m_dir / "x.db";
};

TEST_F(SqliteLayerTest, AStoppableWaitForTheLockEndsWhenAsked) {
    Connection holder(m_path);
    holder.exec("BEGIN IMMEDIATE");
    Connection waiter(m_path);
    std::atomic<bool> stop = true;

    // Asked to stop: the lock is not waited for, whatever the time-out.
    waiter.busy_timeout(60000, &stop);
    auto started = Clock::now();
    try {
        waiter.exec("BEGIN IMMEDIATE");
        FAIL() << "the lock is held";
    } catch (const Error& e) {
        EXPECT_TRUE(e.is_busy());
    }
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));

    // Not asked: the time-out is waited out.
    stop = false;
    waiter.busy_timeout(200, &stop);
    started = Clock::now();
    EXPECT_THROW(waiter.exec("BEGIN IMMEDIATE"), Error);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(200));

    // A wait that outlasts the holder gets the lock; the connection can be moved meanwhile.
    holder.exec("COMMIT");
    Connection moved = std::move(waiter);
    moved.exec("BEGIN IMMEDIATE");
    moved.exec("COMMIT");
}

TEST_F(SqliteLayerTest, ACopyInStepsReportsThemAndCanBeEndedUnfinished) {
    {
        Connection db(m_path);
        db.exec("BEGIN");
        Statement insert = db.prepare("INSERT INTO t VALUES (?)");
        for (int i = 0; i < 200; ++i) {
            insert.reset();
            insert.bind(1, std::string(1000, 'a')).run();
        }
        db.exec("COMMIT");
    }
    Connection source(m_path, Connection::Mode::ReadOnly);
    const int pages = static_cast<int>(source.query_int("PRAGMA page_count"));
    ASSERT_GT(pages, 20);

    std::vector<int> remaining;
    Connection whole(m_dir / "whole.db");
    EXPECT_TRUE(backup_database(source, whole, 10, [&](int left, int total) {
        EXPECT_EQ(total, pages);
        remaining.push_back(left);
        return true;
    }));
    EXPECT_EQ(whole.query_int("SELECT COUNT(*) FROM t"), 200);
    ASSERT_EQ(remaining.size(), static_cast<std::size_t>((pages - 1) / 10));
    EXPECT_EQ(remaining.front(), pages - 10);

    Connection part(m_dir / "part.db");
    int steps = 0;
    EXPECT_FALSE(backup_database(source, part, 10, [&](int, int) { return ++steps < 2; }));
    EXPECT_EQ(steps, 2);
}

} // namespace
} // namespace lumivane::sqlite

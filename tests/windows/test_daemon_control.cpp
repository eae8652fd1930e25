#include "windows/daemon.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_dir.h"
#include "utils/lock.h"

namespace lumivane {
namespace {

// Pretends to start the daemon: the "daemon" takes its lock after a number of polls.
class FakeStarter final : public DetachedProcessStarter {
public:
    explicit FakeStarter(const std::filesystem::path& lock) : m_lock_path(lock) {}
    bool start(const std::filesystem::path& program, const std::filesystem::path& log) override {
        ++starts;
        started_program = program;
        log_existed = std::filesystem::exists(log);
        return start_result;
    }
    void on_sleep() {
        ++sleeps;
        if (starts > 0 && sleeps == comes_up_after_sleeps) {
            m_daemon = std::make_unique<LumivaneInstanceLock>(m_lock_path);
            ASSERT_TRUE(m_daemon->acquire());
        }
    }

    bool start_result = true;
    int comes_up_after_sleeps = -1;
    int starts = 0;
    int sleeps = 0;
    bool log_existed = false;
    std::filesystem::path started_program;

private:
    std::filesystem::path m_lock_path;
    std::unique_ptr<LumivaneInstanceLock> m_daemon;
};

class DaemonControlTest : public ::testing::Test {
protected:
    DaemonControlTest() : starter(dir / "data" / "lumivane.lock") {
        plan.data_dir = dir / "data";
        plan.lock_path = plan.data_dir / "lumivane.lock";
        plan.log_path = plan.data_dir / "lumivane.log";
        plan.daemon_program = dir / "bin" / "lumivane.exe";
        test::write_file(plan.daemon_program, "");
    }
    bool start() {
        return try_start_service_win(plan, starter, [this](std::chrono::milliseconds d) {
            EXPECT_EQ(d, std::chrono::milliseconds(200));
            starter.on_sleep();
        });
    }

    test::TempDir dir;
    DaemonStartPlan plan;
    FakeStarter starter;
};

TEST_F(DaemonControlTest, RunningDaemonIsNotStartedTwice) {
    LumivaneInstanceLock daemon(plan.lock_path);
    ASSERT_TRUE(daemon.acquire());
    EXPECT_TRUE(is_service_active_win(plan.lock_path));
    EXPECT_TRUE(start());
    EXPECT_EQ(starter.starts, 0);
}

TEST_F(DaemonControlTest, StartsAndPollsUntilTheLockIsHeld) {
    starter.comes_up_after_sleeps = 3;
    EXPECT_TRUE(start());
    EXPECT_EQ(starter.starts, 1);
    EXPECT_EQ(starter.sleeps, 3);
    EXPECT_TRUE(starter.log_existed);
    EXPECT_EQ(starter.started_program, plan.daemon_program);
}

TEST_F(DaemonControlTest, GivesUpAfterTenProbes) {
    EXPECT_FALSE(start());
    EXPECT_EQ(starter.sleeps, 10);
    // A probe that found no daemon leaves its own id in the lock file.
    EXPECT_EQ(test::read_file(plan.lock_path), std::to_string(test::current_process_id()));
}

TEST_F(DaemonControlTest, MissingProgramOrFailedStartIsFalseButTheLogExists) {
    std::filesystem::remove(plan.daemon_program);
    EXPECT_FALSE(start());
    EXPECT_EQ(starter.starts, 0);
    EXPECT_TRUE(std::filesystem::exists(plan.log_path));

    test::write_file(plan.daemon_program, "");
    starter.start_result = false;
    EXPECT_FALSE(start());
    EXPECT_EQ(starter.sleeps, 0);
}

TEST_F(DaemonControlTest, ProbeNeverTakesAHeldLockAndFreesAFreeOne) {
    EXPECT_FALSE(is_service_active_win(plan.lock_path));
    LumivaneInstanceLock daemon(plan.lock_path);
    EXPECT_TRUE(daemon.acquire()); // the probe released it at once
}

} // namespace
} // namespace lumivane

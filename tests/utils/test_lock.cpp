/*
 * Exercises LumivaneInstanceLock and its scoped form on lock files in temporary folders. Refusal
 * is tested between two objects of one process and between two processes; for the latter the test
 * program starts itself again with a filter and hands the path over in an environment variable.
 * Other tests cover the pid text in the file, releasing, and the two kinds of error.
 */
#include "utils/lock.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/platform.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

namespace lumivane {
namespace {

std::string pid_text() {
    return std::to_string(test::current_process_id());
}

TEST(LockTest, SecondHolderIsRefusedAndHolderPidStays) {
    test::TempDir dir;
    // The folder "sub" does not exist yet; acquire has to create it.
    const auto path = dir / "sub" / "lumivane.lock";
    LumivaneInstanceLock first(path);
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(test::read_file(path), pid_text());

    LumivaneInstanceLock second(path);
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.is_held());
    // A refused attempt must leave the holder's pid in the file.
    EXPECT_EQ(test::read_file(path), pid_text());

    first.release();
    // An object that was refused can try again once the holder lets go.
    EXPECT_TRUE(second.acquire());
}

// Run by OtherProcessCannotTakeAHeldLock in a second process of this program.
TEST(LockTest, DISABLED_ChildCannotTakeTheLock) {
    // The variable is set only by the parent test; the DISABLED_ prefix keeps this test out of
    // ordinary runs, where the ASSERT would fail.
    const auto path = get_env("LUMIVANE_TEST_LOCK");
    ASSERT_TRUE(path);
    LumivaneInstanceLock other(path_from_utf8(*path));
    EXPECT_FALSE(other.acquire());
}

TEST(LockTest, OtherProcessCannotTakeAHeldLock) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    LumivaneInstanceLock lock(path);
    ASSERT_TRUE(lock.acquire());
    test::ChildProcess child(
        executable_path(),
        {"--gtest_filter=LockTest.DISABLED_ChildCannotTakeTheLock", "--gtest_also_run_disabled_tests"},
        {{"LUMIVANE_TEST_LOCK", path_to_utf8(path)}}, dir / "child.out", dir / "child.err");
    // The child exits with 0 only if its own expectation held, that is, if it was refused.
    EXPECT_EQ(child.wait(60), 0) << test::read_output(dir / "child.out");
    // The filter found the test (an empty run passes too).
    EXPECT_NE(test::read_output(dir / "child.out").find("[  PASSED  ] 1 test."), std::string::npos);
    EXPECT_EQ(test::read_file(path), pid_text());
}

TEST(LockTest, ProbeLeavesItsPidAndReleaseIsIdempotent) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    // A pid left in the file does not count as a held lock.
    test::write_file(path, "99999");
    LumivaneInstanceLock never(path);
    // Releasing a lock that was never taken does nothing.
    never.release();
    LumivaneInstanceLock probe(path);
    ASSERT_TRUE(probe.acquire());
    probe.release();
    probe.release();
    // Releasing leaves the file and its pid in place.
    EXPECT_EQ(test::read_file(path), pid_text());
}

TEST(LockTest, UnopenableLockFileIsAnErrorNotAnotherInstance) {
    test::TempDir dir;
    // A folder where the file should be cannot be opened as a file.
    std::filesystem::create_directories(dir / "lumivane.lock");
    LumivaneInstanceLock lock(dir / "lumivane.lock");
    try {
        lock.acquire();
        // Reached only if acquire returned instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const LockFileError& e) {
        // The file and the system's own reason, each on its own for a message that names them.
        EXPECT_EQ(e.path(), dir / "lumivane.lock");
        if (test::kOnWindows) {
            EXPECT_NE(e.reason().find("denied"), std::string::npos) << e.reason(); // Wine and Windows word it apart
        } else {
            EXPECT_EQ(e.reason(), "Is a directory");
        }
        EXPECT_EQ(std::string(e.what()), "Cannot open lock file " + path_to_utf8(e.path()) + ": " + e.reason());
    }
}

TEST(LockTest, ScopedFormRaisesWhenHeld) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    ScopedInstanceLock held(path);
    try {
        // The constructor itself takes the lock, so refusal can only show as an exception.
        ScopedInstanceLock again(path);
        FAIL() << "expected LumivaneAlreadyRunningError";
    } catch (const LumivaneAlreadyRunningError& e) {
        EXPECT_STREQ(e.what(), "Lumivane tracker is already running. No second tracker instance was started.");
    }
}

} // namespace
} // namespace lumivane

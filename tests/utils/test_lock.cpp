#include "utils/lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

std::string pid_text() { return std::to_string(::getpid()); }

TEST(LockTest, SecondHolderIsRefusedAndHolderPidStays) {
    test::TempDir dir;
    const auto path = dir / "sub" / "lumivane.lock";
    LumivaneInstanceLock first(path);
    ASSERT_TRUE(first.acquire());
    EXPECT_EQ(test::read_file(path), pid_text());

    LumivaneInstanceLock second(path);
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.is_held());
    EXPECT_EQ(test::read_file(path), pid_text());

    first.release();
    EXPECT_TRUE(second.acquire());
}

TEST(LockTest, OtherProcessCannotTakeAHeldLock) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    LumivaneInstanceLock lock(path);
    ASSERT_TRUE(lock.acquire());
    const pid_t child = ::fork();
    if (child == 0) {
        LumivaneInstanceLock other(path);
        ::_exit(other.acquire() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::read_file(path), pid_text());
}

TEST(LockTest, ProbeLeavesItsPidAndReleaseIsIdempotent) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    test::write_file(path, "99999");
    LumivaneInstanceLock never(path);
    never.release();
    LumivaneInstanceLock probe(path);
    ASSERT_TRUE(probe.acquire());
    probe.release();
    probe.release();
    EXPECT_EQ(test::read_file(path), pid_text());
}

TEST(LockTest, UnopenableLockFileIsAnErrorNotAnotherInstance) {
    test::TempDir dir;
    // A folder where the file should be cannot be opened as a file.
    std::filesystem::create_directories(dir / "lumivane.lock");
    LumivaneInstanceLock lock(dir / "lumivane.lock");
    EXPECT_THROW(lock.acquire(), LockFileError);
}

TEST(LockTest, ScopedFormRaisesWhenHeld) {
    test::TempDir dir;
    const auto path = dir / "lumivane.lock";
    ScopedInstanceLock held(path);
    try {
        ScopedInstanceLock again(path);
        FAIL() << "expected LumivaneAlreadyRunningError";
    } catch (const LumivaneAlreadyRunningError& e) {
        EXPECT_STREQ(e.what(), "Lumivane tracker is already running. No second tracker instance was started.");
    }
}

} // namespace
} // namespace lumivane

// The dashboard's Win32 start of the daemon, for real (Windows builds, run under Wine): the
// built lumivane.exe beside this program, detached, its output appended to lumivane.log.
#include "windows/daemon.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace lumivane {
namespace {

// Ends the process whose id the lock file holds (the daemon, which no test owns a handle of).
void end_process_of_lock(const std::filesystem::path& lock_path) {
    const DWORD pid = static_cast<DWORD>(std::stoul(test::read_file(lock_path)));
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

TEST(ProcessStarterTest, StartsTheDaemonDetachedWithItsOutputAppendedToTheLog) {
    test::TempDir dir;
    const test::ScopedDataHome data_home(dir.path());
    const DaemonStartPlan plan = default_daemon_start_plan();
    ASSERT_TRUE(std::filesystem::exists(plan.daemon_program)) << path_to_utf8(plan.daemon_program);
    test::write_file(plan.log_path, "earlier run\n");

    ASSERT_TRUE(try_start_service_win());
    EXPECT_TRUE(is_service_active_win());
    // It samples on its own; with no window in front it says so in the log, after what was there.
    EXPECT_TRUE(test::eventually([&] { return test::read_output(plan.log_path).size() > 12; }));
    EXPECT_TRUE(test::read_output(plan.log_path).starts_with("earlier run\n[Lumivane] "))
        << test::read_output(plan.log_path);
    end_process_of_lock(plan.lock_path);
    EXPECT_TRUE(test::eventually([] { return !is_service_active_win(); }));
}

} // namespace
} // namespace lumivane

#include "services/stop_signals.h"

#include <algorithm>
#include <cmath>

#include <windows.h>

namespace lumivane {
namespace {

std::atomic<bool>* g_stop_flag = nullptr;
// Set by the console control handler; the wait between samples waits on it with a time-out.
HANDLE g_wake = nullptr;

// Windows ends the process once the handler returns from a close event (at the latest after
// about five seconds): waiting here gives the loop the moment it needs to close the open
// session; the process ends when the daemon exits, this thread with it.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (g_stop_flag != nullptr) {
            g_stop_flag->store(true);
        }
        if (g_wake != nullptr) {
            SetEvent(g_wake);
        }
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
            Sleep(kCloseGraceMs);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void install_stop_signal_handlers(std::atomic<bool>& flag) {
    g_stop_flag = &flag;
    if (g_wake == nullptr) {
        g_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr); // stays set once a stop came
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

namespace detail {

Wake wait_for_wake(double milliseconds) {
    if (g_wake == nullptr) {
        return Wake::Unavailable;
    }
    // INFINITE is the largest DWORD: stay below it.
    const auto timeout_ms = static_cast<DWORD>(std::min(std::ceil(milliseconds), 4.0e9));
    switch (WaitForSingleObject(g_wake, timeout_ms)) {
    case WAIT_OBJECT_0:
        return Wake::Stop;
    case WAIT_TIMEOUT:
        return Wake::TimedOut;
    default:
        return Wake::Unavailable;
    }
}

} // namespace detail
} // namespace lumivane

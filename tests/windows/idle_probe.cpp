// Samples the focused window through the real Win32 calls with a short idle limit, so the
// idle rule can be seen working without waiting 300 s (tests/windows/wine_daemon_check.sh).
//   windows_idle_probe <idle limit in seconds>
// Samples until a state comes and prints it, then samples until the idle error comes and prints
// that.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "windows/tracker.h"

namespace {

std::string describe(const lumivane::WindowStateReadResult& result) {
    if (result.state) {
        return "state " + result.state->app + " | " + result.state->title;
    }
    return "error " + result.error.value_or("");
}

} // namespace

int main(int argc, char** argv) {
    const double limit = argc > 1 ? std::stod(argv[1]) : 1.0;
    lumivane::WindowsNativeWindowStateProvider provider(limit);
    using std::chrono::steady_clock;
    // The caller keeps the mouse moving until the first sample is a state.
    auto result = provider.get_window_state();
    for (const auto until = steady_clock::now() + std::chrono::seconds(30);
         !result.state && steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result = provider.get_window_state();
    }
    std::printf("first: %s\n", describe(result).c_str());
    std::fflush(stdout);
    if (!result.state) {
        return 1;
    }
    for (const auto until = steady_clock::now() + std::chrono::seconds(10) + std::chrono::duration<double>(limit);
         steady_clock::now() < until;) {
        result = provider.get_window_state();
        if (!result.state && result.error && result.error->starts_with("User idle / AFK for ")) {
            std::printf("idle: %s\n", result.error->c_str());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("idle: never\n");
    return 1;
}

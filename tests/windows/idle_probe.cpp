// Samples the focused window through the real Win32 calls with a short idle limit, so the
// idle rule can be seen working without waiting 300 s (tests/windows/wine_daemon_check.sh).
//   windows_idle_probe <idle limit in seconds>
// Prints the first sample, then samples until the idle error comes (at most 10 s) and prints it.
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
    const auto started = std::chrono::steady_clock::now();
    std::printf("first: %s\n", describe(provider.get_window_state()).c_str());
    while (std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        const auto result = provider.get_window_state();
        if (!result.state && result.error && result.error->starts_with("User idle / AFK for ")) {
            std::printf("idle: %s\n", result.error->c_str());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("idle: never\n");
    return 1;
}

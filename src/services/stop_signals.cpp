#include "services/stop_signals.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lumivane {

namespace {
// Far beyond any interval, and well within what the clock can count (about 292 years).
constexpr double kLongestWaitSeconds = 1e9;
} // namespace

void wait_for_stop(const std::atomic<bool>* flag, double seconds) {
    using Clock = std::chrono::steady_clock;
    const double wait = seconds > 0 ? std::min(seconds, kLongestWaitSeconds) : 0.0;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    while (!(flag != nullptr && flag->load())) {
        const double left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        switch (detail::wait_for_wake(left)) {
        case detail::Wake::Stop:
            return;
        case detail::Wake::TimedOut:
            break; // the time left says whether that was all
        case detail::Wake::Unavailable:
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, 200.0)));
            break;
        }
    }
}

} // namespace lumivane

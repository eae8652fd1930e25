#pragma once

#include <atomic>

namespace lumivane {

// Makes the interrupt, the service manager's stop (terminate) and a hang-up (on Windows the
// console's Ctrl+C, Ctrl+Break and close events) only set `flag` and wake wait_for_stop(), so
// the loop ends as after an interrupt and closes the open session. A hang-up that was ignored
// at start (nohup) stays ignored. Stop signals blocked by the parent are unblocked, so one sent
// before this call is taken now.
void install_stop_signal_handlers(std::atomic<bool>& flag);

// Waits `seconds` in one wait that a stop signal ends at once; returns at once when `flag` is
// set already. Before the handlers are installed it can only look at the flag, five times a
// second.
void wait_for_stop(const std::atomic<bool>* flag, double seconds);

namespace detail {

enum class Wake {
    Stop,       // a stop signal woke the wait
    TimedOut,   // the time passed, or something that is no stop cut the wait short
    Unavailable // nothing to wait on (no handlers yet, or the system refused): returned at once
};

// One wait of the platform for the stop handlers' wake-up, of at most `milliseconds`.
Wake wait_for_wake(double milliseconds);

} // namespace detail
} // namespace lumivane

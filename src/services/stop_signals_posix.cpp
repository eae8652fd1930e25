#include "services/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace lumivane {
namespace {

std::atomic<bool>* g_stop_flag = nullptr;
// The self-pipe: the handler writes a byte, the wait polls the other end. A stop that comes
// between looking at the flag and starting to wait leaves the byte there, so it is never missed.
int g_wake_read = -1;
int g_wake_write = -1;

extern "C" void on_stop_signal(int) {
    const int saved = errno;
    if (g_stop_flag != nullptr) {
        g_stop_flag->store(true);
    }
    if (g_wake_write >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(g_wake_write, &byte, 1); // a full pipe wakes too
    }
    errno = saved;
}

bool make_wake_pipe() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    g_wake_read = fds[0];
    g_wake_write = fds[1];
    return true;
}

bool stopped(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load();
}

} // namespace

void install_stop_signal_handlers(std::atomic<bool>& flag) {
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    g_stop_flag = &flag;
    if (g_wake_read < 0) {
        make_wake_pipe(); // without it the wait falls back to looking at the flag
    }
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaddset(&handled, SIGINT);
    sigaddset(&handled, SIGTERM);
    // A hang-up ignored when we were started (nohup) stays ignored, so the daemon outlives
    // the terminal it was started from.
    struct sigaction inherited {};
    if (sigaction(SIGHUP, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
        sigaddset(&handled, SIGHUP);
    }
    // A stop blocked by whoever started us (and one already waiting) reaches the handler now.
    sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

void wait_for_stop(const std::atomic<bool>* flag, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(seconds, 0.0)));
    while (!stopped(flag)) {
        const auto left = std::chrono::duration<double, std::milli>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        if (g_wake_read < 0) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, 200.0)));
            continue;
        }
        pollfd wake{g_wake_read, POLLIN, 0};
        const int timeout_ms = static_cast<int>(std::min(std::ceil(left), static_cast<double>(INT_MAX)));
        const int ready = ::poll(&wake, 1, timeout_ms);
        if (ready > 0) {
            return; // a stop signal came
        }
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, 200.0)));
        }
        // Timed out: the loop's test of the time left ends the wait; a signal that is no stop
        // (EINTR) goes on waiting for the rest.
    }
}

} // namespace lumivane

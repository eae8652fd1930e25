#include "services/stop_signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>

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

namespace detail {

Wake wait_for_wake(double milliseconds) {
    if (g_wake_read < 0) {
        return Wake::Unavailable;
    }
    pollfd wake{g_wake_read, POLLIN, 0};
    const int timeout_ms = static_cast<int>(std::min(std::ceil(milliseconds), static_cast<double>(INT_MAX)));
    const int ready = ::poll(&wake, 1, timeout_ms);
    if (ready > 0) {
        return Wake::Stop;
    }
    // A signal that is no stop (EINTR) only cuts this wait short.
    return ready == 0 || errno == EINTR ? Wake::TimedOut : Wake::Unavailable;
}

} // namespace detail
} // namespace lumivane

#include "services/stop_signals.h"

#include <csignal>

#include <signal.h>

namespace lumivane {
namespace {

std::atomic<bool>* g_stop_flag = nullptr;

extern "C" void set_stop_flag(int) {
    if (g_stop_flag != nullptr) {
        g_stop_flag->store(true);
    }
}

} // namespace

void install_stop_signal_handlers(std::atomic<bool>& flag) {
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    g_stop_flag = &flag;
    struct sigaction action {};
    action.sa_handler = set_stop_flag;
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

} // namespace lumivane

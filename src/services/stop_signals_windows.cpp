#include "services/stop_signals.h"

#include <csignal>

namespace lumivane {
namespace {

std::atomic<bool>* g_stop_flag = nullptr;

extern "C" void set_stop_flag(int signal_number) {
    if (g_stop_flag != nullptr) {
        g_stop_flag->store(true);
    }
    // The C runtime resets the handler before calling it.
    std::signal(signal_number, set_stop_flag);
}

} // namespace

void install_stop_signal_handlers(std::atomic<bool>& flag) {
    g_stop_flag = &flag;
    for (int signal_number : {SIGINT, SIGTERM, SIGBREAK}) {
        std::signal(signal_number, set_stop_flag);
    }
}

} // namespace lumivane

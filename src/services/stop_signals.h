#pragma once

#include <atomic>

namespace lumivane {

// Makes the interrupt, the service manager's stop (terminate) and a hang-up only set `flag`,
// so the loop ends as after an interrupt and closes the open session. A hang-up that was
// ignored at start (nohup) stays ignored. Stop signals blocked by the parent are unblocked,
// so one sent before this call is taken now.
void install_stop_signal_handlers(std::atomic<bool>& flag);

} // namespace lumivane

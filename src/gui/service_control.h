#pragma once

#include <string>

namespace lumivane {

// Whether the tracking daemon runs (Linux: its user unit is active or it holds its
// lock; Windows: its lock is held).
bool is_service_active();

// Tries to start the daemon and reports whether it runs afterwards.
bool try_start_service();

// The service dialog's start attempt. False when the start command could not be run
// at all (the dialog then goes straight to its failure state).
bool start_service_from_dialog();

// The failure text of the service dialog, two lines.
std::string service_failure_message();

// The last lines of the daemon's output for the dialog's log viewer.
std::string load_service_logs();

} // namespace lumivane

#pragma once

#include <cstdint>
#include <string>

#include "utils/time.h"

namespace lumivane {

// The open session in memory; its row in app_sessions has the id `session_id`.
struct ActiveSession {
    std::int64_t session_id = 0;
    std::string app_name;     // trimmed identifier as sampled, "Unknown" when it was empty
    std::string window_title; // trimmed title
    DateTime start_at;
    DateTime last_heartbeat_at; // time of the last sample written to the row
};

} // namespace lumivane

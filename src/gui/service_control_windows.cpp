#include "gui/service_control.h"

#include <exception>

#include "utils/file_tail.h"
#include "utils/paths.h"
#include "windows/daemon.h"

namespace lumivane {

bool is_service_active() { return is_service_active_win(); }

bool try_start_service() { return try_start_service_win(); }

bool start_service_from_dialog() {
    try_start_service();
    return true;
}

std::string service_failure_message() {
    return "Error: Failed to start background tracking daemon.\n"
           "Please view daemon logs below.";
}

std::string load_service_logs() {
    try {
        const auto lines = read_last_lines(default_log_path(), 20);
        if (!lines) {
            return "No service logs found.";
        }
        return *lines;
    } catch (const std::exception& e) {
        return std::string("Failed to retrieve service logs: ") + e.what();
    }
}

} // namespace lumivane

#include "format_output.h"

#include <cstdio>

#include "utils/local_time.h"
#include "utils/unicode.h"

namespace lumivane {

std::string format_window_state_line(const WindowState& state, const Clock& clock) {
    const auto stamp = parse_timestamp(state.timestamp);
    const CivilTime t = stamp ? stamp->civil() : to_local(clock()).civil();
    char time_text[16];
    std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d", t.hour, t.minute, t.second);

    std::string app = unicode::trim(state.app);
    if (app.empty()) {
        app = "Unknown";
    }
    return std::string("[") + time_text + "] " + app + " - " + unicode::trim(state.title);
}

} // namespace lumivane

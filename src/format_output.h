#pragma once

#include <string>

#include "models/window_state.h"
#include "utils/time.h"

namespace lumivane {

// "[HH:MM:SS] app - title": the clock time of the sample in the offset written in its
// stamp (the local time of `clock` when it has none or it cannot be read), the trimmed
// app ("Unknown" when empty) and the trimmed title.
std::string format_window_state_line(const WindowState& state, const Clock& clock = system_clock());

} // namespace lumivane

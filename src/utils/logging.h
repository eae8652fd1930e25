#pragma once

#include <string_view>

namespace lumivane {

// One prefixed console line each, flushed at once:
//   info    -> stdout "[Lumivane] {message}"
//   warning -> stderr "[Lumivane] Warning: {message}"
//   error   -> stderr "[Lumivane] Error: {message}"
void log_info(std::string_view message);
void log_warning(std::string_view message);
void log_error(std::string_view message);

// Verbose lines, written only while debug logging is on (the setting "enable_debug_logging",
// applied by each program as it reads its settings):
//   debug   -> stdout "[Lumivane] Debug: {message}"
void log_debug(std::string_view message);
void set_debug_logging(bool enabled);
bool debug_logging_enabled();

} // namespace lumivane

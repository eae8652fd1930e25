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

} // namespace lumivane

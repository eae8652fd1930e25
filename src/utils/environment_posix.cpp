/*
 * Reads one environment variable, keeping one set to an empty text apart from one not set.
 */
#include "utils/paths.h"

#include <cstdlib>

namespace lumivane {

std::optional<std::string> get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace lumivane

/*
 * Finds the running program through /proc, giving an empty path when the link cannot be read.
 */
#include "utils/paths.h"

#include <system_error>

namespace lumivane {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

} // namespace lumivane

/*
 * Maps the tests' platform calls straight onto their POSIX counterparts.
 */
#include "support/platform.h"

#include <cstdlib>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivane::test {

// The last argument makes setenv replace a value that is already there.
void set_env(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}
void unset_env(const std::string& name) {
    ::unsetenv(name.c_str());
}
void reread_time_zone() {
    ::tzset();
}
std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

// Also false when something already exists at `path`, since mkfifo never replaces it.
bool make_fifo(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

} // namespace lumivane::test

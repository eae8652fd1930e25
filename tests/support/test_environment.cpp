// Linked into every test program: the environment every test starts from, whatever the
// caller's shell holds. Tests that need another zone or locale set it themselves.
#include <clocale>
#include <cstdlib>
#include <ctime>

namespace {

const bool kEnvironmentSet = [] {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::tzset();
    return true;
}();

} // namespace

// Linked into every test program: the environment every test starts from, whatever the
// caller's shell holds. Tests that need another zone or locale set it themselves.
#include "support/platform.h"

namespace {

const bool kEnvironmentSet = [] {
    lumivane::test::set_env("TZ", "UTC");
    lumivane::test::set_env("LC_ALL", "C.UTF-8");
    lumivane::test::set_env("QT_QPA_PLATFORM", "offscreen");
    lumivane::test::reread_time_zone();
    return true;
}();

} // namespace

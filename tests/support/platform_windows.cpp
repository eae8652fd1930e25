#include "support/platform.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>

#include "utils/utf16_windows.h"

namespace lumivane::test {

// Both the process environment (what the code under test reads, wide) and the C runtime's
// copy (what its time functions read). The runtime cannot hold an empty value, so an empty
// value is set in the process environment only.
void set_env(const std::string& name, const std::string& value) {
    const std::wstring wide_name = to_wide(name);
    if (!value.empty()) {
        _wputenv_s(wide_name.c_str(), to_wide(value).c_str());
    }
    SetEnvironmentVariableW(wide_name.c_str(), to_wide(value).c_str());
}

void unset_env(const std::string& name) {
    const std::wstring wide_name = to_wide(name);
    _wputenv_s(wide_name.c_str(), L"");
    SetEnvironmentVariableW(wide_name.c_str(), nullptr);
}

void reread_time_zone() {
    _tzset();
}
std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(GetCurrentProcessId());
}

bool make_fifo(const std::filesystem::path&) {
    return false;
}

} // namespace lumivane::test

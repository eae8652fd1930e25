#pragma once

// Windows autostart: the dashboard starts in the tray when the user logs in (the daemon then
// follows from its start-up), through the value "Lumivane" of the current user's Run key.
// The rules work on Windows paths as UTF-8 text, so they run anywhere against a test key.

#include <memory>
#include <string>
#include <string_view>

#include "windows/run_key.h"

namespace lumivane {

inline constexpr const char* kStartupValueName = "Lumivane";
// Written by nothing of ours any more; counts as on while it starts this installation, and
// switching off deletes it.
inline constexpr const char* kOlderStartupValueName = "LumivaneDaemon";

// The program that a command line starts: the text between its leading double quotes, else
// everything up to the first blank.
std::string command_program(std::string_view command);

// Whether two Windows paths name the same file: compared case-insensitively, "/" taken for "\".
bool same_windows_path(std::string_view a, std::string_view b);

struct StartupChange {
    bool ok = true;
    std::string error; // why it failed
};

class WindowsStartup {
public:
    // `install_dir`: the folder of the running dashboard in Windows form ("C:\Program Files\Lumivane").
    WindowsStartup(std::unique_ptr<RunKey> key, std::string install_dir);

    // The dashboard this autostart starts, and the command the value holds:
    // "<install_dir>\lumivane-dashboard.exe" in double quotes, a blank and --minimized.
    std::string dashboard_path() const;
    std::string command() const;

    // On while "Lumivane" starts this dashboard, or the older value starts this dashboard or
    // the daemon beside it. A value left by an installation elsewhere counts as off.
    bool is_enabled();
    // On writes "Lumivane" (the older value stays); off deletes both values.
    StartupChange set_enabled(bool enabled);

private:
    bool starts_this_installation(const RunValue& value, bool daemon_too) const;

    std::unique_ptr<RunKey> m_key;
    std::string m_install_dir;
};

// The autostart of the running dashboard; null where there is no registry (elsewhere than on
// Windows), so the switch is not offered there.
std::unique_ptr<WindowsStartup> make_windows_startup();

// The operations the Settings page's switch uses, on the running dashboard's autostart.
bool is_windows_startup_enabled();
StartupChange set_windows_startup(bool enabled);

} // namespace lumivane

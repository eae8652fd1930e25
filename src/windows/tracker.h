#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "utils/time.h"
#include "window_state.h"
#include "windows/win32_api.h"

namespace lumivane {

inline constexpr double kDefaultIdleThresholdSec = 300.0;

// Samples the focused window through Win32. Leaves out moments that are no real use of an
// application (idle user, desktop clicks, taskbar and shell pop-ups, the lock screen), names
// applications hosted by the frame host, and records each application's executable in
// exe_paths.json for the dashboard's icon lookup. Used by one thread; never throws.
class WindowsNativeWindowStateProvider : public WindowStateProvider {
public:
    // The real Win32 calls (none outside Windows), the system clock, exe_paths.json in the data folder.
    explicit WindowsNativeWindowStateProvider(double idle_threshold_sec = kDefaultIdleThresholdSec);
    // `exe_paths_path` empty means default_exe_paths_path(), looked up on every write.
    WindowsNativeWindowStateProvider(std::unique_ptr<Win32Api> api, Clock clock,
                                     std::filesystem::path exe_paths_path = {},
                                     double idle_threshold_sec = kDefaultIdleThresholdSec);

    WindowStateReadResult get_window_state() override;

    // Records the pair in exe_paths.json when the file lacks it or holds another path, and in memory
    // once the file holds it (a failed write is tried again at the next call).
    void save_exe_path(const std::string& app_name, const std::string& exe_path);

    double idle_threshold_sec() const { return m_idle_threshold_sec; }
    const std::unordered_map<std::string, std::string>& saved_paths() const { return m_saved_paths; }

private:
    struct HostedApp {
        std::string app;
        std::string exe_path;
    };

    WindowStateReadResult sample();
    double idle_seconds();
    bool visible_app_window_exists();
    std::optional<HostedApp> hosted_app(WindowHandle frame, std::uint32_t frame_process_id);
    std::filesystem::path exe_paths_path() const;

    std::unique_ptr<Win32Api> m_api;
    Clock m_clock;
    std::filesystem::path m_exe_paths_path;
    double m_idle_threshold_sec;
    std::unordered_map<std::string, std::string> m_saved_paths;
};

namespace detail {
// The file name of a Windows path without its last extension ("C:\\x\\Code.exe" -> "Code").
std::string executable_stem(std::string_view path);
} // namespace detail

} // namespace lumivane

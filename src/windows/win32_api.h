#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// A window as the window manager names it; 0 is no window.
using WindowHandle = std::uintptr_t;

// Extended window-style bits that the window test looks at.
inline constexpr std::uint32_t kWsExToolWindow = 0x00000080;
inline constexpr std::uint32_t kWsExAppWindow = 0x00040000;

// The few Win32 window-manager and process queries the window-state provider needs, so its
// rules can run against a test implementation. Text is UTF-8.
class Win32Api {
public:
    virtual ~Win32Api() = default;

    // The tick count of the last keyboard or mouse input (GetLastInputInfo); nullopt when the call fails.
    virtual std::optional<std::uint32_t> last_input_tick() = 0;
    // Milliseconds since start-up, 32 bits, wrapping (GetTickCount).
    virtual std::uint32_t tick_count() = 0;

    virtual WindowHandle foreground_window() = 0;
    // Empty when the class cannot be read.
    virtual std::string class_name(WindowHandle window) = 0;
    // Empty when the window has no title.
    virtual std::string window_title(WindowHandle window) = 0;
    // 0 when unknown.
    virtual std::uint32_t window_process_id(WindowHandle window) = 0;

    // The full path of the process's executable, opened with limited query rights; nullopt when the
    // process cannot be opened (elevated, protected, gone) or its name cannot be queried.
    virtual std::optional<std::string> process_image_path(std::uint32_t process_id) = 0;

    // Calls `visit` for each top-level window in the system's order until it returns false.
    virtual void enum_windows(const std::function<bool(WindowHandle)>& visit) = 0;
    // Calls `visit` for each descendant of `parent` until it returns false.
    virtual void enum_child_windows(WindowHandle parent, const std::function<bool(WindowHandle)>& visit) = 0;
    // The first direct child of `parent` with that class, or 0.
    virtual WindowHandle find_child_window(WindowHandle parent, std::string_view class_name) = 0;

    virtual bool is_window_visible(WindowHandle window) = 0;
    virtual bool is_iconic(WindowHandle window) = 0;
    virtual std::uint32_t extended_style(WindowHandle window) = 0;
};

// The real Win32 calls; null where the program does not run on Windows.
std::unique_ptr<Win32Api> make_native_win32_api();

} // namespace lumivane

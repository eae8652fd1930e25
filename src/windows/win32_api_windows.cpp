#include "windows/win32_api.h"

#include <windows.h>

#include <algorithm>
#include <exception>

#include "utils/utf16_windows.h"

namespace lumivane {
namespace {

HWND to_hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}
WindowHandle from_hwnd(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

// Carries the visitor through the C callback; an exception must not cross the window manager.
struct EnumContext {
    const std::function<bool(WindowHandle)>* visit;
    std::exception_ptr error;
};

BOOL CALLBACK enum_proc(HWND window, LPARAM param) {
    auto* context = reinterpret_cast<EnumContext*>(param);
    try {
        return (*context->visit)(from_hwnd(window)) ? TRUE : FALSE;
    } catch (...) {
        context->error = std::current_exception();
        return FALSE;
    }
}

class ProcessHandle {
public:
    explicit ProcessHandle(HANDLE handle) : m_handle(handle) {}
    ~ProcessHandle() {
        if (m_handle != nullptr) {
            CloseHandle(m_handle);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

class NativeWin32Api final : public Win32Api {
public:
    std::optional<std::uint32_t> last_input_tick() override {
        LASTINPUTINFO info{};
        info.cbSize = sizeof(info);
        if (!GetLastInputInfo(&info)) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(info.dwTime);
    }

    std::uint32_t tick_count() override { return static_cast<std::uint32_t>(GetTickCount()); }

    WindowHandle foreground_window() override { return from_hwnd(GetForegroundWindow()); }

    std::string class_name(WindowHandle window) override {
        wchar_t buffer[256];
        const int length = GetClassNameW(to_hwnd(window), buffer, 256);
        return to_utf8(std::wstring_view(buffer, static_cast<std::size_t>(std::max(length, 0))));
    }

    std::string window_title(WindowHandle window) override {
        const int length = GetWindowTextLengthW(to_hwnd(window));
        if (length <= 0) {
            return {};
        }
        std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
        const int copied = GetWindowTextW(to_hwnd(window), buffer.data(), length + 1);
        return to_utf8(std::wstring_view(buffer.data(), static_cast<std::size_t>(std::max(copied, 0))));
    }

    std::uint32_t window_process_id(WindowHandle window) override {
        DWORD process_id = 0;
        GetWindowThreadProcessId(to_hwnd(window), &process_id);
        return static_cast<std::uint32_t>(process_id);
    }

    std::optional<std::string> process_image_path(std::uint32_t process_id) override {
        const ProcessHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
        if (process.get() == nullptr) {
            return std::nullopt;
        }
        wchar_t buffer[1024];
        DWORD size = 1024;
        if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) {
            return std::nullopt;
        }
        return to_utf8(std::wstring_view(buffer, size));
    }

    void enum_windows(const std::function<bool(WindowHandle)>& visit) override {
        EnumContext context{&visit, nullptr};
        EnumWindows(enum_proc, reinterpret_cast<LPARAM>(&context));
        if (context.error) {
            std::rethrow_exception(context.error);
        }
    }

    void enum_child_windows(WindowHandle parent, const std::function<bool(WindowHandle)>& visit) override {
        EnumContext context{&visit, nullptr};
        EnumChildWindows(to_hwnd(parent), enum_proc, reinterpret_cast<LPARAM>(&context));
        if (context.error) {
            std::rethrow_exception(context.error);
        }
    }

    WindowHandle find_child_window(WindowHandle parent, std::string_view class_name) override {
        const std::wstring wide = to_wide(class_name);
        return from_hwnd(FindWindowExW(to_hwnd(parent), nullptr, wide.c_str(), nullptr));
    }

    bool is_window_visible(WindowHandle window) override { return IsWindowVisible(to_hwnd(window)) != FALSE; }

    bool is_iconic(WindowHandle window) override { return IsIconic(to_hwnd(window)) != FALSE; }

    std::uint32_t extended_style(WindowHandle window) override {
        return static_cast<std::uint32_t>(GetWindowLongW(to_hwnd(window), GWL_EXSTYLE));
    }
};

} // namespace

std::unique_ptr<Win32Api> make_native_win32_api() {
    return std::make_unique<NativeWin32Api>();
}

} // namespace lumivane

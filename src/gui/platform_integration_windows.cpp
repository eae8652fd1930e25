#include "gui/platform_integration.h"

#include <QWidget>

#include <windows.h>

namespace lumivane {
namespace {

template <typename Fn>
Fn load_function(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryW(library);
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

void make_process_dpi_aware() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    using SetAwarenessFn = HRESULT(WINAPI*)(int);
    using SetAwareFn = BOOL(WINAPI*)();
    // Per-monitor aware, version 2; then the older per-monitor form; then system aware.
    if (auto set_context = load_function<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        set_context(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
        return;
    }
    if (auto set_awareness = load_function<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
        set_awareness(2);
        return;
    }
    if (auto set_aware = load_function<SetAwareFn>(L"user32.dll", "SetProcessDPIAware")) {
        set_aware();
    }
}

void enable_companion_extension() {}

void bring_to_foreground(QWidget* window) {
    SetForegroundWindow(reinterpret_cast<HWND>(window->winId()));
}

bool wait_after_daemon_start() { return true; }

} // namespace lumivane

#include "windows/tracker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "utils/app_names.h"
#include "utils/atomic_file.h"
#include "utils/json_parse.h"
#include "utils/paths.h"
#include "utils/unicode.h"

namespace lumivane {
namespace {

using namespace std::string_view_literals;

constexpr std::array kDesktopClasses = {"Progman"sv, "WorkerW"sv, "SHELLDLL_DefView"sv, "SysListView32"sv};
constexpr std::array kTransientShellClasses = {
    "Shell_TrayWnd"sv,  "Shell_SecondaryTrayWnd"sv, "Windows.UI.Core.CoreWindow"sv,
    "DV2ControlHost"sv, "MultitaskingViewFrame"sv,  "XamlExplorerHost"sv};
constexpr std::string_view kLockScreenClass = "LockScreenHost";
constexpr std::array kLockScreenExecutables = {"lockapp"sv, "logonui"sv, "scrnsave"sv};

constexpr std::string_view kFrameHost = "applicationframehost";
constexpr std::string_view kCoreWindowClass = "Windows.UI.Core.CoreWindow";

// Title words of frame-hosted applications whose own process cannot be found.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kFrameHostTitles = {{
    {"onenote", "OneNote"},
    {"settings", "Settings"},
    {"whatsapp", "WhatsApp"},
    {"calculator", "Calculator"},
    {"photos", "Photos"},
    {"clock", "Clock"},
    {"alarm", "Clock"},
    {"weather", "Weather"},
    {"mail", "Mail"},
    {"calendar", "Mail"},
}};

constexpr std::array kDashboardTitleWords = {"lumivane"sv, "excluded application"sv, "service status"sv};

template <std::size_t N> bool one_of(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool ignored_by_window_test(std::string_view class_name) {
    return one_of(class_name, kDesktopClasses) || one_of(class_name, kTransientShellClasses) ||
           class_name == kLockScreenClass;
}

bool is_dashboard_host(std::string_view lower_app) {
    return lower_app == INTERPRETER_HOST_NAMES[kHostPlain] || lower_app == INTERPRETER_HOST_NAMES[kHostFileName];
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

namespace detail {

std::string executable_stem(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/:");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // Leading dots belong to the name, not to an extension.
    const std::size_t first = name.find_first_not_of('.');
    const std::size_t dot = name.rfind('.');
    if (first != std::string_view::npos && dot != std::string_view::npos && dot > first) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

} // namespace detail

WindowsNativeWindowStateProvider::WindowsNativeWindowStateProvider(double idle_threshold_sec)
    : WindowsNativeWindowStateProvider(make_native_win32_api(), system_clock(), {}, idle_threshold_sec) {}

WindowsNativeWindowStateProvider::WindowsNativeWindowStateProvider(std::unique_ptr<Win32Api> api, Clock clock,
                                                                   std::filesystem::path exe_paths_path,
                                                                   double idle_threshold_sec)
    : m_api(std::move(api)), m_clock(std::move(clock)), m_exe_paths_path(std::move(exe_paths_path)),
      m_idle_threshold_sec(idle_threshold_sec) {}

WindowStateReadResult WindowsNativeWindowStateProvider::get_window_state() {
    if (!m_api) {
        return WindowStateReadResult::failure("Windows tracker can only run on Windows");
    }
    try {
        return sample();
    } catch (const std::exception& error) {
        return WindowStateReadResult::failure(std::string("Win32 API error: ") + error.what());
    } catch (...) {
        return WindowStateReadResult::failure("Win32 API error: unknown error");
    }
}

WindowStateReadResult WindowsNativeWindowStateProvider::sample() {
    const double idle = idle_seconds();
    if (idle >= m_idle_threshold_sec) {
        char text[64];
        std::snprintf(text, sizeof text, "User idle / AFK for %.1fs", idle);
        return WindowStateReadResult::failure(text);
    }

    const WindowHandle window = m_api->foreground_window();
    if (window == 0) {
        return WindowStateReadResult::failure("No active window focused");
    }

    const std::string class_name = m_api->class_name(window);
    if (one_of(class_name, kDesktopClasses)) {
        // A click on the wallpaper while other windows are open is no use of the desktop.
        if (visible_app_window_exists()) {
            return WindowStateReadResult::failure("Transient desktop click while apps open (" + class_name + ")");
        }
        return WindowStateReadResult::of({"Desktop", "Desktop", to_storage_timestamp(m_clock())});
    }
    if (one_of(class_name, kTransientShellClasses)) {
        return WindowStateReadResult::failure("Transient taskbar/shell focus: " + class_name);
    }

    std::string title = m_api->window_title(window);
    const std::uint32_t process_id = m_api->window_process_id(window);
    std::string app = "Unknown";

    // An elevated or protected process cannot be opened: it still gives a sample, as "Unknown".
    if (std::optional<std::string> image = m_api->process_image_path(process_id)) {
        std::string exe_path = std::move(*image);
        app = detail::executable_stem(exe_path);
        std::string lower = unicode::to_lower(app);

        if (one_of(lower, kLockScreenExecutables)) {
            return WindowStateReadResult::failure("System locked / sleep screen");
        }

        if (lower == kFrameHost) {
            if (std::optional<HostedApp> hosted = hosted_app(window, process_id)) {
                app = std::move(hosted->app);
                exe_path = std::move(hosted->exe_path);
            } else {
                const std::string lower_title = unicode::to_lower(title);
                for (const auto& [word, name] : kFrameHostTitles) {
                    if (contains(lower_title, word)) {
                        app = name;
                        break;
                    }
                }
            }
            lower = unicode::to_lower(app);
        }

        if (lower == "explorer") {
            if (class_name != "CabinetWClass" && class_name != "ExploreWClass") {
                return WindowStateReadResult::failure("Transient shell focus: " + class_name);
            }
            app = "File Explorer";
            if (title.empty()) {
                title = "File Explorer";
            }
            lower = unicode::to_lower(app);
        }

        if (is_dashboard_host(lower)) {
            const std::string lower_title = unicode::to_lower(title);
            if (std::any_of(kDashboardTitleWords.begin(), kDashboardTitleWords.end(),
                            [&](std::string_view word) { return contains(lower_title, word); })) {
                app = "Lumivane";
            }
        }

        save_exe_path(app, exe_path);
    }

    if (app.empty()) {
        app = "Unknown";
    }
    return WindowStateReadResult::of({std::move(app), std::move(title), to_storage_timestamp(m_clock())});
}

double WindowsNativeWindowStateProvider::idle_seconds() {
    try {
        const std::optional<std::uint32_t> last_input = m_api->last_input_tick();
        if (!last_input) {
            return 0.0;
        }
        // Unsigned arithmetic is modulo 2^32, so a wrap of the tick counter since the last input is harmless.
        const std::uint32_t elapsed_ms = m_api->tick_count() - *last_input;
        return static_cast<double>(elapsed_ms) / 1000.0;
    } catch (...) {
        return 0.0;
    }
}

bool WindowsNativeWindowStateProvider::visible_app_window_exists() {
    bool found = false;
    m_api->enum_windows([&](WindowHandle window) {
        if (!m_api->is_window_visible(window) || m_api->is_iconic(window)) {
            return true;
        }
        if (ignored_by_window_test(m_api->class_name(window))) {
            return true;
        }
        const std::uint32_t style = m_api->extended_style(window);
        if ((style & kWsExToolWindow) != 0 && (style & kWsExAppWindow) == 0) {
            return true;
        }
        found = true;
        return false;
    });
    return found;
}

std::optional<WindowsNativeWindowStateProvider::HostedApp>
WindowsNativeWindowStateProvider::hosted_app(WindowHandle frame, std::uint32_t frame_process_id) {
    const auto hosted_process = [&](WindowHandle child) -> std::uint32_t {
        const std::uint32_t pid = m_api->window_process_id(child);
        return pid != 0 && pid != frame_process_id ? pid : 0;
    };

    std::uint32_t process_id = 0;
    m_api->enum_child_windows(frame, [&](WindowHandle child) {
        if (m_api->class_name(child) == kCoreWindowClass) {
            process_id = hosted_process(child);
        }
        return process_id == 0;
    });
    if (process_id == 0) {
        if (const WindowHandle child = m_api->find_child_window(frame, kCoreWindowClass); child != 0) {
            process_id = hosted_process(child);
        }
    }
    if (process_id == 0) {
        return std::nullopt;
    }
    std::optional<std::string> image = m_api->process_image_path(process_id);
    if (!image) {
        return std::nullopt;
    }
    std::string app = detail::executable_stem(*image);
    if (app.empty() || unicode::to_lower(app) == kFrameHost) {
        return std::nullopt;
    }
    return HostedApp{std::move(app), std::move(*image)};
}

std::filesystem::path WindowsNativeWindowStateProvider::exe_paths_path() const {
    return m_exe_paths_path.empty() ? default_exe_paths_path() : m_exe_paths_path;
}

void WindowsNativeWindowStateProvider::save_exe_path(const std::string& app_name, const std::string& exe_path) {
    if (const auto known = m_saved_paths.find(app_name); known != m_saved_paths.end() && known->second == exe_path) {
        return;
    }
    // The pair is remembered only once the file holds it: a write refused for a moment (the
    // dashboard reading the file keeps it from being replaced) is tried again at the next sample.
    try {
        const std::filesystem::path path = exe_paths_path();
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            if (std::optional<std::string> text = read_text(path)) {
                data = parse_json_bounded(*text);
                if (data.is_discarded()) {
                    data = nlohmann::ordered_json::object();
                }
            }
        }
        // Another top level is not ours to replace; it will not change by itself, so the pair
        // is not tried again.
        if (!data.is_object()) {
            m_saved_paths[app_name] = exe_path;
            return;
        }

        const auto member = data.find(app_name);
        if (member == data.end() || *member != exe_path) {
            data[app_name] = exe_path;
            if (path.has_parent_path()) {
                std::filesystem::create_directories(path.parent_path(), ec);
            }
            // The dashboard writes this file too: replace it in one step so a torn write never loses every entry.
            if (!write_file_atomically(path, data.dump(4, ' ', true, nlohmann::ordered_json::error_handler_t::replace),
                                       FileAccess::Private)) {
                return;
            }
        }

        for (const auto& [name, value] : data.items()) {
            if (value.is_string()) {
                m_saved_paths[name] = value.get<std::string>();
            }
        }
    } catch (...) {
        // The cache only helps the icon lookup; a failure here must not cost a sample, and the
        // pair is tried again at the next one.
    }
}

} // namespace lumivane

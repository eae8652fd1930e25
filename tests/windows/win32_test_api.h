#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "windows/win32_api.h"

namespace lumivane::test {

struct TestWindow {
    std::string class_name;
    std::string title;
    std::uint32_t process_id = 0;
    bool visible = true;
    bool iconic = false;
    std::uint32_t extended_style = 0;
};

// A window manager with settable answers: windows, their children, processes and input times.
class TestWin32Api : public Win32Api {
public:
    std::optional<std::uint32_t> last_input = 0;
    std::uint32_t ticks = 0;
    WindowHandle foreground = 0;
    std::map<std::uint32_t, std::string> process_paths; // processes that can be opened and queried
    std::string fail_foreground;                        // when set, foreground_window() throws it
    bool fail_last_input = false;                       // when set, last_input_tick() throws

    // Adds a top-level window (parent 0) or a child; returns its handle.
    WindowHandle add_window(TestWindow window, WindowHandle parent = 0) {
        const WindowHandle handle = m_next++;
        m_windows[handle] = std::move(window);
        (parent == 0 ? m_top_level : m_children[parent]).push_back(handle);
        return handle;
    }
    TestWindow& window(WindowHandle handle) { return m_windows.at(handle); }
    int image_path_queries() const { return m_image_path_queries; }

    std::optional<std::uint32_t> last_input_tick() override {
        if (fail_last_input) {
            throw std::runtime_error("input query failed");
        }
        return last_input;
    }
    std::uint32_t tick_count() override { return ticks; }
    WindowHandle foreground_window() override {
        if (!fail_foreground.empty()) {
            throw std::runtime_error(fail_foreground);
        }
        return foreground;
    }
    std::string class_name(WindowHandle handle) override { return find(handle).class_name; }
    std::string window_title(WindowHandle handle) override { return find(handle).title; }
    std::uint32_t window_process_id(WindowHandle handle) override { return find(handle).process_id; }
    std::optional<std::string> process_image_path(std::uint32_t process_id) override {
        ++m_image_path_queries;
        const auto it = process_paths.find(process_id);
        return it == process_paths.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void enum_windows(const std::function<bool(WindowHandle)>& visit) override {
        for (WindowHandle handle : m_top_level) {
            if (!visit(handle)) {
                return;
            }
        }
    }
    void enum_child_windows(WindowHandle parent, const std::function<bool(WindowHandle)>& visit) override {
        walk(parent, visit);
    }
    WindowHandle find_child_window(WindowHandle parent, std::string_view class_name) override {
        for (WindowHandle child : m_children[parent]) {
            if (find(child).class_name == class_name) {
                return child;
            }
        }
        return 0;
    }
    bool is_window_visible(WindowHandle handle) override { return find(handle).visible; }
    bool is_iconic(WindowHandle handle) override { return find(handle).iconic; }
    std::uint32_t extended_style(WindowHandle handle) override { return find(handle).extended_style; }

private:
    // Unknown handles answer like a window that is gone: nothing.
    const TestWindow& find(WindowHandle handle) const {
        static const TestWindow none;
        const auto it = m_windows.find(handle);
        return it == m_windows.end() ? none : it->second;
    }
    // Descendants depth first, as the window manager reports them.
    bool walk(WindowHandle parent, const std::function<bool(WindowHandle)>& visit) {
        for (WindowHandle child : m_children[parent]) {
            if (!visit(child) || !walk(child, visit)) {
                return false;
            }
        }
        return true;
    }

    WindowHandle m_next = 0x100;
    std::map<WindowHandle, TestWindow> m_windows;
    std::vector<WindowHandle> m_top_level;
    std::map<WindowHandle, std::vector<WindowHandle>> m_children;
    int m_image_path_queries = 0;
};

} // namespace lumivane::test

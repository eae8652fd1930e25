#include "windows/startup.h"

#include "utils/app_names.h"
#include "utils/paths.h"

#include <exception>

namespace lumivane {
namespace {

std::string without_trailing_separators(std::string path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

std::string comparable_path(std::string_view path) {
    std::string text = detail::fold_case(detail::trim_text(path));
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return without_trailing_separators(std::move(text));
}

} // namespace

std::string command_program(std::string_view command) {
    const std::string text = detail::trim_text(command);
    if (text.starts_with('"')) {
        const std::size_t close = text.find('"', 1);
        return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return text.substr(0, text.find_first_of(" \t"));
}

bool same_windows_path(std::string_view a, std::string_view b) {
    return comparable_path(a) == comparable_path(b);
}

WindowsStartup::WindowsStartup(std::unique_ptr<RunKey> key, std::string install_dir)
    : m_key(std::move(key)), m_install_dir(without_trailing_separators(std::move(install_dir))) {}

std::string WindowsStartup::dashboard_path() const {
    return m_install_dir.empty() ? std::string() : m_install_dir + "\\lumivane-dashboard.exe";
}

std::string WindowsStartup::command() const {
    std::string command = "\"";
    command.append(dashboard_path()).append("\" --minimized");
    return command;
}

bool WindowsStartup::starts_this_installation(const RunValue& value, bool daemon_too) const {
    if (value.status != RunValue::Status::Found || m_install_dir.empty()) {
        return false;
    }
    const std::string program = command_program(value.data);
    if (program.empty()) {
        return false;
    }
    return same_windows_path(program, dashboard_path()) ||
           (daemon_too && same_windows_path(program, m_install_dir + "\\lumivane.exe"));
}

bool WindowsStartup::is_enabled() {
    try {
        return starts_this_installation(m_key->read(kStartupValueName), false) ||
               starts_this_installation(m_key->read(kOlderStartupValueName), true);
    } catch (const std::exception&) {
        return false;
    }
}

StartupChange WindowsStartup::set_enabled(bool enabled) {
    try {
        if (enabled && m_install_dir.empty()) {
            return {false, "The folder of the running dashboard cannot be told."};
        }
        std::string error;
        const std::unique_ptr<RunKeyWriter> writer = m_key->open_for_writing(error);
        if (!writer) {
            return {false, "The Run key of the registry cannot be opened: " + error};
        }
        if (enabled) {
            if (auto failed = writer->set_text(kStartupValueName, command())) {
                return {false, "The start-up entry cannot be written: " + *failed};
            }
            return {};
        }
        for (const char* name : {kStartupValueName, kOlderStartupValueName}) {
            if (auto failed = writer->remove(name)) {
                return {false, std::string("The start-up entry ") + name + " cannot be deleted: " + *failed};
            }
        }
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

std::unique_ptr<WindowsStartup> make_windows_startup() {
    std::unique_ptr<RunKey> key = make_system_run_key();
    if (!key) {
        return nullptr;
    }
    const std::u8string folder = executable_path().parent_path().u8string();
    return std::make_unique<WindowsStartup>(std::move(key), std::string(folder.begin(), folder.end()));
}

bool is_windows_startup_enabled() {
    const auto startup = make_windows_startup();
    return startup && startup->is_enabled();
}

StartupChange set_windows_startup(bool enabled) {
    const auto startup = make_windows_startup();
    if (!startup) {
        return {false, "Autostart is only available on Windows."};
    }
    return startup->set_enabled(enabled);
}

} // namespace lumivane

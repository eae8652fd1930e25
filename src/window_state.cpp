#include "window_state.h"

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "utils/paths.h"
#include "utils/unicode.h"

namespace lumivane {
namespace {

// The whole file, or none when it cannot be opened or read (missing, no rights, a folder).
std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::string content;
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        content.append(buffer, n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return std::nullopt;
    }
    return content;
}

bool starts_with_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF");
}

} // namespace

WindowStateReadResult read_window_state(const std::optional<std::filesystem::path>& path) {
    const std::filesystem::path file = path ? *path : default_state_path();
    const std::string shown = file.string();

    const auto content = read_whole_file(file);
    if (!content) {
        return WindowStateReadResult::failure("Window state file not available: " + shown);
    }
    // The parser would skip a byte-order mark silently and the file must not have one.
    if (starts_with_bom(*content) || !unicode::is_valid_utf8(*content)) {
        return WindowStateReadResult::failure("Window state file is not valid JSON: " + shown);
    }
    const auto json = nlohmann::json::parse(*content, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        return WindowStateReadResult::failure("Window state file is not valid JSON: " + shown);
    }
    if (!json.is_object()) {
        return WindowStateReadResult::failure("Window state JSON must be an object");
    }
    const auto app = json.find("app");
    const auto title = json.find("title");
    if (app == json.end() || title == json.end() || !app->is_string() || !title->is_string()) {
        return WindowStateReadResult::failure("Window state JSON must contain string app and title fields");
    }
    WindowState state;
    state.app = app->get<std::string>();
    state.title = title->get<std::string>();
    if (const auto stamp = json.find("timestamp"); stamp != json.end() && stamp->is_string()) {
        state.timestamp = stamp->get<std::string>();
    }
    return WindowStateReadResult::of(std::move(state));
}

std::optional<WindowState> load_window_state(const std::optional<std::filesystem::path>& path) {
    return read_window_state(path).state;
}

JSONFileWindowStateProvider::JSONFileWindowStateProvider(const std::optional<std::filesystem::path>& path)
    : m_path(path ? *path : default_state_path()) {}

WindowStateReadResult JSONFileWindowStateProvider::get_window_state() {
    return read_window_state(m_path);
}

WindowStateReadResult DummyWindowStateProvider::get_window_state() {
    return WindowStateReadResult::failure(kDummyProviderError);
}

} // namespace lumivane

#include "window_state.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "utils/json_parse.h"
#include "utils/paths.h"
#include "utils/regular_file.h"
#include "utils/unicode.h"

namespace lumivane {
namespace {

// A sample is a few hundred bytes; a file this large is something else.
constexpr std::size_t kMaxStateFileBytes = 1024 * 1024;

bool starts_with_bom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF");
}

// Reads the three members of the top-level object while the parser runs, keeping nothing
// else, so whatever the file holds costs no more memory than its text. Nesting is bounded
// as for every JSON file the programs read.
class StateMembers : public nlohmann::json_sax<nlohmann::json> {
public:
    // Each member's last value when that is a string; none when absent or of another type.
    using Member = std::optional<std::string>;

    bool top_is_object = false;
    bool too_deep = false;
    Member app, title, timestamp;

    bool null() override { return value(std::nullopt); }
    bool boolean(bool) override { return value(std::nullopt); }
    bool number_integer(number_integer_t) override { return value(std::nullopt); }
    bool number_unsigned(number_unsigned_t) override { return value(std::nullopt); }
    bool number_float(number_float_t, const string_t&) override { return value(std::nullopt); }
    bool string(string_t& text) override { return value(std::move(text)); }
    bool binary(binary_t&) override { return value(std::nullopt); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (m_depth == 1) {
            m_member = name == "app" ? &app : name == "title" ? &title : name == "timestamp" ? &timestamp : nullptr;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool open(bool object) {
        if (m_depth == 0) {
            top_is_object = object;
        }
        // The member's value is a container: not a string.
        value(std::nullopt);
        if (++m_depth > kMaxJsonDepth) {
            too_deep = true;
            return false;
        }
        return true;
    }
    bool close() {
        --m_depth;
        return true;
    }
    bool value(std::optional<std::string> text) {
        if (m_depth == 1 && top_is_object && m_member != nullptr) {
            *m_member = std::move(text);
            m_member = nullptr;
        }
        return true;
    }

    int m_depth = 0;
    Member* m_member = nullptr;
};

} // namespace

WindowStateReadResult read_window_state(const std::optional<std::filesystem::path>& path) {
    const std::filesystem::path file = path ? *path : default_state_path();
    const std::string shown = file.string();

    const RegularFileRead read = read_regular_file(file, kMaxStateFileBytes);
    switch (read.status) {
    case RegularFileRead::Status::Ok:
        break;
    case RegularFileRead::Status::Unavailable:
        return WindowStateReadResult::failure("Window state file not available: " + shown);
    case RegularFileRead::Status::NotRegular:
        return WindowStateReadResult::failure("Window state file is not a regular file: " + shown);
    case RegularFileRead::Status::TooLarge:
        return WindowStateReadResult::failure("Window state file is larger than 1 MiB and not a window state: " +
                                              shown);
    }
    const std::string& content = read.content;
    // The parser would skip a byte-order mark silently and the file must not have one.
    if (starts_with_bom(content) || !unicode::is_valid_utf8(content)) {
        return WindowStateReadResult::failure("Window state file is not valid JSON: " + shown);
    }
    StateMembers members;
    const bool parsed = nlohmann::json::sax_parse(content, &members);
    if (members.too_deep) {
        return WindowStateReadResult::failure("Window state JSON nests deeper than " + std::to_string(kMaxJsonDepth) +
                                              " levels: " + shown);
    }
    if (!parsed) {
        return WindowStateReadResult::failure("Window state file is not valid JSON: " + shown);
    }
    if (!members.top_is_object) {
        return WindowStateReadResult::failure("Window state JSON must be an object");
    }
    if (!members.app || !members.title) {
        return WindowStateReadResult::failure("Window state JSON must contain string app and title fields");
    }
    WindowState state;
    state.app = std::move(*members.app);
    state.title = std::move(*members.title);
    state.timestamp = members.timestamp.value_or("");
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

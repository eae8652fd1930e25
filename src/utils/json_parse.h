#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace lumivane {

// Text that nests deeper is refused: writing such a value back would recurse once per level
// and overflow the stack.
inline constexpr int kMaxJsonDepth = 512;

// The JSON value of `text`, or a discarded value when it is not JSON or nests deeper than
// kMaxJsonDepth. Never throws.
nlohmann::ordered_json parse_json_bounded(std::string_view text);

} // namespace lumivane

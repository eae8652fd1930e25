#pragma once

// UTF-8 and the UTF-16 of the Win32 "W" functions (Windows builds only).

#include <string>
#include <string_view>

namespace lumivane {

std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD, so the result is always valid UTF-8.
std::string to_utf8(std::wstring_view wide);

} // namespace lumivane

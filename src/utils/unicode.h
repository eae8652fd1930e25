#pragma once

// Unicode text work in one place, with a back end per platform: ICU (unicode_icu.cpp), or on
// Windows tables generated from the Unicode data files (unicode_windows.cpp).
// All text is UTF-8 in std::string; invalid input bytes count as U+FFFD.

#include <string>
#include <string_view>

namespace lumivane::unicode {

bool is_valid_utf8(std::string_view text);
// The text with every byte sequence that is not valid UTF-8 left out.
std::string drop_invalid_utf8(std::string_view text);

std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);
std::string encode(char32_t c);

// Full Unicode case folding (as for caseless matching): "Straße" -> "strasse".
std::string casefold(std::string_view text);
// Full lower- and upper-case mappings.
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// Letters (any letter category) and decimal digits.
bool is_letter(char32_t c);
bool is_digit(char32_t c);
inline bool is_alnum(char32_t c) { return is_letter(c) || is_digit(c); }
bool is_space(char32_t c);

// Removes white space (Unicode White_Space) at both ends.
std::string trim(std::string_view text);

} // namespace lumivane::unicode

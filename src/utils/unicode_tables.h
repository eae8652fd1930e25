#pragma once

// The case mappings and character classes from tables generated out of the Unicode Character
// Database at build time: the Windows back end of utils/unicode, where no ICU exists. They give
// what ICU gives (root locale), final sigma included; a Linux test compares the two on every
// code point.

#include <string>
#include <string_view>

namespace lumivane::unicode::tables {

std::string casefold(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

bool is_letter(char32_t c);
bool is_digit(char32_t c);
bool is_space(char32_t c);

// The Unicode version the tables were made from ("15.0.0").
std::string_view unicode_version();

} // namespace lumivane::unicode::tables

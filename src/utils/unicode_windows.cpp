// Windows has no ICU: the case mappings and character classes come from the generated tables.
#include "utils/unicode.h"
#include "utils/unicode_tables.h"

namespace lumivane::unicode {

std::string casefold(std::string_view text) {
    return tables::casefold(text);
}
std::string to_lower(std::string_view text) {
    return tables::to_lower(text);
}
std::string to_upper(std::string_view text) {
    return tables::to_upper(text);
}

bool is_letter(char32_t c) {
    return tables::is_letter(c);
}
bool is_digit(char32_t c) {
    return tables::is_digit(c);
}
bool is_space(char32_t c) {
    return tables::is_space(c);
}

} // namespace lumivane::unicode

// The case mappings and character classes through ICU (every platform that has it).
#include "utils/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace lumivane::unicode {
namespace {

// Relies on decode, which has already turned ill-formed bytes into U+FFFD, so the result has no
// unpaired surrogates. The byte count is enough to reserve: no UTF-8 sequence needs more UTF-16
// units than it has bytes.
std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (const char32_t c : decode(utf8)) {
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Past U+FFFF one code point takes two units: U+1F600 becomes D83D DE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string from_utf16(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    const auto length = static_cast<int32_t>(utf16.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U16_NEXT moves i itself, by two units over a surrogate pair and otherwise by one.
        U16_NEXT(utf16.data(), i, length, c);
        out += encode(static_cast<char32_t>(c));
    }
    return out;
}

using CaseMapFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, UErrorCode*);

std::string case_map(std::string_view text, CaseMapFn fn) {
    const std::u16string src = to_utf16(text);
    if (src.empty()) {
        return {};
    }
    // A mapping can lengthen the text ("ß" upper-cases to "SS"), so there is some room to spare.
    // When it is not enough, ICU still returns the full length needed and the second call uses
    // that.
    std::u16string dst(src.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                   reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dst.assign(static_cast<std::size_t>(n), u'\0');
        // ICU functions return at once when the status passed in is already a failure, so it must
        // be cleared before the retry.
        status = U_ZERO_ERROR;
        n = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
               reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), &status);
    }
    // The retry leaves no room for a terminating zero. ICU reports that as a warning, which
    // U_FAILURE does not count. On a real failure the caller gets its text back unmapped.
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    dst.resize(static_cast<std::size_t>(n));
    return from_utf16(dst);
}

int32_t fold_fn(UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
}
int32_t lower_fn(UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    return u_strToLower(dest, cap, src, len, "", status);
}
int32_t upper_fn(UChar* dest, int32_t cap, const UChar* src, int32_t len, UErrorCode* status) {
    return u_strToUpper(dest, cap, src, len, "", status);
}

} // namespace

std::string casefold(std::string_view text) {
    return case_map(text, fold_fn);
}
std::string to_lower(std::string_view text) {
    return case_map(text, lower_fn);
}
std::string to_upper(std::string_view text) {
    return case_map(text, upper_fn);
}

bool is_letter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}
bool is_digit(char32_t c) {
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}
// The White_Space property includes the no-break space U+00A0, which u_isWhitespace leaves out;
// trim depends on this choice.
bool is_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

} // namespace lumivane::unicode

#include "utils/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace lumivane::unicode {
namespace {

// Calls fn(begin, end, c) for every code point of `utf8`, with c = -1 for an ill-formed
// sequence; stops when fn returns false.
template <typename Fn>
void for_each_code_point(std::string_view utf8, Fn fn) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (!fn(at, i, c)) {
            return;
        }
    }
}

constexpr UChar32 kReplacement = 0xFFFD;

std::u16string to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&out](int32_t, int32_t, UChar32 c) {
        c = c < 0 ? kReplacement : c;
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
        return true;
    });
    return out;
}

std::string from_utf16(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    const auto length = static_cast<int32_t>(utf16.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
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
    std::u16string dst(src.size() + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
                   reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dst.assign(static_cast<std::size_t>(n), u'\0');
        status = U_ZERO_ERROR;
        n = fn(reinterpret_cast<UChar*>(dst.data()), static_cast<int32_t>(dst.size()),
               reinterpret_cast<const UChar*>(src.data()), static_cast<int32_t>(src.size()), &status);
    }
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

bool is_valid_utf8(std::string_view text) {
    bool valid = true;
    for_each_code_point(text, [&valid](int32_t, int32_t, UChar32 c) {
        valid = c >= 0;
        return valid;
    });
    return valid;
}

std::string drop_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_code_point(text, [&](int32_t at, int32_t end, UChar32 c) {
        if (c >= 0) {
            out.append(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at)));
        }
        return true;
    });
    return out;
}

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&out](int32_t, int32_t, UChar32 c) {
        out.push_back(static_cast<char32_t>(c < 0 ? kReplacement : c));
        return true;
    });
    return out;
}

std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out = "\xEF\xBF\xBD";
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        out += encode(c);
    }
    return out;
}

std::string casefold(std::string_view text) { return case_map(text, fold_fn); }
std::string to_lower(std::string_view text) { return case_map(text, lower_fn); }
std::string to_upper(std::string_view text) { return case_map(text, upper_fn); }

bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }
bool is_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }
bool is_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string trim(std::string_view text) {
    int32_t begin = -1;
    int32_t end = 0;
    for_each_code_point(text, [&](int32_t at, int32_t next, UChar32 c) {
        if (!is_space(static_cast<char32_t>(c < 0 ? kReplacement : c))) {
            if (begin < 0) {
                begin = at;
            }
            end = next;
        }
        return true;
    });
    if (begin < 0) {
        return {};
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

} // namespace lumivane::unicode

#include "utils/unicode.h"

#include <cstdint>

namespace lumivane::unicode {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kIllFormed = 0xFFFFFFFF;

bool in(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
    return byte >= low && byte <= high;
}

// Decodes one code point of `text` from `pos` and moves `pos` past it. An ill-formed
// sequence gives kIllFormed and covers its maximal subpart (the lead byte and the trail bytes
// that were still possible), the way ICU and the Unicode standard's recommended practice count
// replacement characters: "\xE2\x82A" is one bad sequence and an "A".
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos++);
    if (lead < 0x80) {
        return lead;
    }
    int trail_count = 0;
    char32_t c = 0;
    // The range the first trail byte must lie in; later ones are always 80..BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (in(lead, 0xC2, 0xDF)) {
        trail_count = 1;
        c = lead & 0x1F;
    } else if (in(lead, 0xE0, 0xEF)) {
        trail_count = 2;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (in(lead, 0xF0, 0xF4)) {
        trail_count = 3;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return kIllFormed;
    }
    for (int i = 0; i < trail_count; ++i) {
        if (pos >= text.size() || !in(byte(pos), low, high)) {
            return kIllFormed;
        }
        c = (c << 6) | (byte(pos++) & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

// Calls fn(begin, end, c) for every code point of `utf8`, with c = kIllFormed for an
// ill-formed sequence; stops when fn returns false.
template <typename Fn> void for_each_code_point(std::string_view utf8, Fn fn) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t at = pos;
        const char32_t c = next_code_point(utf8, pos);
        if (!fn(at, pos, c)) {
            return;
        }
    }
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    bool valid = true;
    for_each_code_point(text, [&valid](std::size_t, std::size_t, char32_t c) {
        valid = c != kIllFormed;
        return valid;
    });
    return valid;
}

std::string drop_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_code_point(text, [&](std::size_t at, std::size_t end, char32_t c) {
        if (c != kIllFormed) {
            out.append(text.substr(at, end - at));
        }
        return true;
    });
    return out;
}

std::u32string decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&out](std::size_t, std::size_t, char32_t c) {
        out.push_back(c == kIllFormed ? kReplacement : c);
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

std::string trim(std::string_view text) {
    std::size_t begin = std::string_view::npos;
    std::size_t end = 0;
    for_each_code_point(text, [&](std::size_t at, std::size_t next, char32_t c) {
        if (!is_space(c == kIllFormed ? kReplacement : c)) {
            if (begin == std::string_view::npos) {
                begin = at;
            }
            end = next;
        }
        return true;
    });
    if (begin == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(begin, end - begin));
}

} // namespace lumivane::unicode

// The Windows Unicode back end (generated tables) against ICU, the Linux one, on every code
// point, so that a change of either side's Unicode data is caught here and not on Windows.
#include "utils/unicode.h"
#include "utils/unicode_tables.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>

namespace lumivane {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
// Code points are compared in batches, and one by one only inside a batch that differs.
constexpr char32_t kBatch = 4096;

bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

using Mapper = std::function<std::string(std::string_view)>;
using Segment = std::function<std::string(char32_t)>;

// Maps the segments of every code point with both mappers; a mismatch is reported for the
// code point whose segment differs.
void expect_same_on_every_code_point(const char* what, const Segment& segment, const Mapper& ours, const Mapper& icu) {
    int mismatches = 0;
    for (char32_t first = 0; first <= kLastCodePoint; first += kBatch) {
        const char32_t last = std::min<char32_t>(first + kBatch - 1, kLastCodePoint);
        std::string batch;
        for (char32_t c = first; c <= last; ++c) {
            if (!is_surrogate(c)) {
                batch += segment(c);
            }
        }
        if (ours(batch) == icu(batch)) {
            continue;
        }
        for (char32_t c = first; c <= last && mismatches < 20; ++c) {
            if (is_surrogate(c)) {
                continue;
            }
            const std::string text = segment(c);
            if (ours(text) != icu(text)) {
                ADD_FAILURE() << what << " differs for U+" << std::hex << static_cast<unsigned>(c);
                ++mismatches;
            }
        }
    }
}

TEST(UnicodeTablesTest, TablesAreOfIcusUnicodeVersion) {
    UVersionInfo icu;
    u_getUnicodeVersion(icu);
    UVersionInfo tables;
    u_versionFromString(tables, std::string(unicode::tables::unicode_version()).c_str());
    EXPECT_TRUE(std::equal(std::begin(icu), std::end(icu), std::begin(tables)))
        << "tables of Unicode " << unicode::tables::unicode_version();
}

TEST(UnicodeTablesTest, CharacterClassesMatchIcuOnEveryCodePoint) {
    int mismatches = 0;
    for (char32_t c = 0; c <= kLastCodePoint && mismatches < 20; ++c) {
        const bool same = unicode::tables::is_letter(c) == unicode::is_letter(c) &&
                          unicode::tables::is_digit(c) == unicode::is_digit(c) &&
                          unicode::tables::is_space(c) == unicode::is_space(c);
        if (!same) {
            ADD_FAILURE() << "classes differ for U+" << std::hex << static_cast<unsigned>(c);
            ++mismatches;
        }
    }
}

TEST(UnicodeTablesTest, CaseMappingsMatchIcuOnEveryCodePoint) {
    // Each code point followed by a space, which no mapping touches.
    const Segment alone = [](char32_t c) { return unicode::encode(c) + " "; };
    expect_same_on_every_code_point("case folding", alone, unicode::tables::casefold, unicode::casefold);
    expect_same_on_every_code_point("lower case", alone, unicode::tables::to_lower, unicode::to_lower);
    expect_same_on_every_code_point("upper case", alone, unicode::tables::to_upper, unicode::to_upper);
}

TEST(UnicodeTablesTest, FinalSigmaMatchesIcuBesideEveryCodePoint) {
    // Capital sigma becomes final after a cased letter and not before one, case-ignorable
    // characters between; the space that ends each segment is neither, so segments stay apart.
    const std::string sigma = "\u03A3";
    const std::vector<std::pair<const char*, Segment>> contexts = {
        {"x sigma", [&](char32_t c) { return unicode::encode(c) + sigma + " "; }},
        {"A x sigma", [&](char32_t c) { return "A" + unicode::encode(c) + sigma + " "; }},
        {"A sigma x", [&](char32_t c) { return "A" + sigma + unicode::encode(c) + " "; }},
        {"A sigma x B", [&](char32_t c) { return "A" + sigma + unicode::encode(c) + "B "; }},
    };
    for (const auto& [what, segment] : contexts) {
        expect_same_on_every_code_point(what, segment, unicode::tables::to_lower, unicode::to_lower);
    }
    EXPECT_EQ(unicode::tables::to_lower("ΣΊΣΥΦΟΣ"), "σίσυφος");
    EXPECT_EQ(unicode::tables::to_lower("ΑΣ'Σ Σ"), "ασ'ς σ");
}

// ICU's reading of UTF-8 (each ill-formed maximal subpart one U+FFFD), as the Linux build read
// it before the walker became our own.
std::u32string icu_decode(std::string_view text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

TEST(UnicodeTablesTest, Utf8ReadingMatchesIcu) {
    // Every byte pair, and three- and four-byte runs of the bytes where UTF-8's rules change.
    const std::vector<unsigned> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                         0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> inputs;
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
        }
    }
    for (unsigned a : edges) {
        for (unsigned b : edges) {
            for (unsigned c : edges) {
                inputs.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                for (unsigned d : edges) {
                    inputs.push_back(
                        {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
                }
            }
        }
    }
    int mismatches = 0;
    for (const std::string& input : inputs) {
        const std::u32string expected = icu_decode(input);
        // No input here spells U+FFFD itself, so a replacement means an ill-formed sequence.
        const bool valid = expected.find(U'\uFFFD') == std::u32string::npos;
        if (unicode::decode(input) != expected || unicode::is_valid_utf8(input) != valid) {
            ADD_FAILURE() << "reading differs for bytes of length " << input.size() << " starting " << std::hex
                          << static_cast<unsigned>(static_cast<unsigned char>(input[0]));
            if (++mismatches == 20) {
                break;
            }
        }
    }
}

} // namespace
} // namespace lumivane

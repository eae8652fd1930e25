/*
 * Answers character-class questions and maps case by binary search in generated tables. The three
 * case functions share map_case, which handles pure ASCII by arithmetic and otherwise decodes the
 * text, looks up each code point and encodes the result. Capital sigma is the exception: its
 * lower-case form depends on the letters around it, not on a table entry.
 */
#include "utils/unicode_tables.h"

#include <algorithm>
#include <span>

#include "utils/unicode.h"
#include "utils/unicode_table_data.h"

namespace lumivane::unicode::tables {
namespace {

using table_data::Mapping;
using table_data::Range;

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// Needs ranges sorted by first and not overlapping: then only the last range starting at or before
// c can hold it. With 41..5A and 61..7A, 5B finds the second range, steps back to the first and
// fails against its end, 5A. The begin() test covers an empty table and a c below every range.
bool in_ranges(std::span<const Range> ranges, char32_t c) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                        [](char32_t value, const Range& range) { return value < range.first; });
    return after != ranges.begin() && c <= std::prev(after)->last;
}

// The code points `c` maps to; empty when it maps to itself.
std::u32string_view mapped(std::span<const Mapping> mappings, char32_t c) {
    const auto it = std::lower_bound(mappings.begin(), mappings.end(), c,
                                     [](const Mapping& mapping, char32_t value) { return mapping.code_point < value; });
    // lower_bound stops at the first entry not below c, which may belong to a later code point.
    if (it == mappings.end() || it->code_point != c) {
        return {};
    }
    return std::u32string_view(table_data::kPool + it->offset, it->length);
}

bool is_cased(char32_t c) {
    return in_ranges(table_data::kCased, c);
}
bool is_case_ignorable(char32_t c) {
    return in_ranges(table_data::kCaseIgnorable, c);
}

// The first character in direction `step` from `at` that is not case-ignorable is cased.
// (A character both cased and case-ignorable counts as ignorable, as in ICU.)
bool cased_letter_beside(const std::u32string& text, std::size_t at, int step) {
    // A step of -1 wraps round as an unsigned number. Going back from index 0 gives the largest
    // size_t, so the one test i < text.size() ends the walk at either end of the text.
    for (std::size_t i = at + static_cast<std::size_t>(step); i < text.size(); i += static_cast<std::size_t>(step)) {
        if (!is_case_ignorable(text[i])) {
            return is_cased(text[i]);
        }
    }
    return false;
}

// Capital sigma lower-cases to the final form at the end of a word: after a cased letter
// (case-ignorable characters between) and not before one.
char32_t lower_sigma(const std::u32string& text, std::size_t at) {
    // In "ΣΑΣ" the first sigma has no cased letter before it and becomes "σ"; the last has one
    // before and none after and becomes "ς". A sigma standing alone becomes "σ".
    return cased_letter_beside(text, at, -1) && !cased_letter_beside(text, at, 1) ? kFinalSigma : kSmallSigma;
}

enum class CaseMap { Fold, Lower, Upper };

// Fold and Lower agree on ASCII, so only Upper needs its own branch.
char ascii_map(char c, CaseMap how) {
    if (how == CaseMap::Upper) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string map_case(std::string_view text, CaseMap how) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // for ASCII. Empty text also takes this path.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out) {
            c = ascii_map(c, how);
        }
        return out;
    }
    const std::span<const Mapping> mappings = how == CaseMap::Fold    ? std::span<const Mapping>(table_data::kFold)
                                              : how == CaseMap::Lower ? std::span<const Mapping>(table_data::kLower)
                                                                      : std::span<const Mapping>(table_data::kUpper);
    const std::u32string source = decode(text);
    std::u32string out;
    out.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char32_t c = source[i];
        // Tested before the table lookup. The neighbours are read from source, since out is
        // already mapped and its indexes may have shifted.
        if (how == CaseMap::Lower && c == kCapitalSigma) {
            out.push_back(lower_sigma(source, i));
            continue;
        }
        const std::u32string_view to = mapped(mappings, c);
        if (to.empty()) {
            out.push_back(c);
        } else {
            // One code point may become several, as "ß" folds to "ss".
            out.append(to);
        }
    }
    return encode(out);
}

} // namespace

std::string casefold(std::string_view text) {
    return map_case(text, CaseMap::Fold);
}
std::string to_lower(std::string_view text) {
    return map_case(text, CaseMap::Lower);
}
std::string to_upper(std::string_view text) {
    return map_case(text, CaseMap::Upper);
}

bool is_letter(char32_t c) {
    return in_ranges(table_data::kLetters, c);
}
bool is_digit(char32_t c) {
    return in_ranges(table_data::kDigits, c);
}
bool is_space(char32_t c) {
    return in_ranges(table_data::kWhiteSpace, c);
}

std::string_view unicode_version() {
    return table_data::kUnicodeVersion;
}

} // namespace lumivane::unicode::tables

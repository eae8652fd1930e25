/*
 * Checks case folding, character classes, trimming and UTF-8 handling on short samples from
 * several scripts.
 */
#include "utils/unicode.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(UnicodeTest, CaseFoldingIsFullUnicodeFolding) {
    EXPECT_EQ(unicode::casefold("Straße"), "strasse");
    // The final sigma of the lower-case word must fold to the same letter as the other sigmas, or
    // the two sides would differ at the end.
    EXPECT_EQ(unicode::casefold("ΣΊΣΥΦΟΣ"), unicode::casefold("σίσυφος"));
    EXPECT_EQ(unicode::casefold("Code.EXE"), "code.exe");
    EXPECT_EQ(unicode::casefold(""), "");
}

TEST(UnicodeTest, LettersDigitsAndSpace) {
    EXPECT_TRUE(unicode::is_alnum(U'é'));
    EXPECT_TRUE(unicode::is_alnum(U'字'));
    EXPECT_TRUE(unicode::is_alnum(U'٣')); // Arabic-Indic digit three
    EXPECT_FALSE(unicode::is_alnum(U'-'));
    EXPECT_FALSE(unicode::is_alnum(U'—'));
    EXPECT_TRUE(unicode::is_space(U'\u00A0'));
    EXPECT_TRUE(unicode::is_space(U'\u3000'));
}

TEST(UnicodeTest, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(unicode::trim("  Inbox \t"), "Inbox");
    EXPECT_EQ(unicode::trim("\u00A0\u3000x y\u2003"), "x y");
    EXPECT_EQ(unicode::trim("   "), "");
    EXPECT_EQ(unicode::trim("é"), "é");
}

TEST(UnicodeTest, Utf8Validity) {
    EXPECT_TRUE(unicode::is_valid_utf8("héllo"));
    // E9 opens a three-byte sequence, but the text ends there, so it is ill-formed and decodes to
    // a single U+FFFD.
    EXPECT_FALSE(unicode::is_valid_utf8("caf\xE9"));
    EXPECT_EQ(unicode::decode("caf\xE9"), std::u32string(U"caf\uFFFD"));
    EXPECT_EQ(unicode::encode(unicode::decode("日本語")), "日本語");
}

} // namespace
} // namespace lumivane

/*
 * Compares read_last_lines with expected texts built by the same generator as the inputs, over
 * small files, a missing file and one of about 3 MB.
 */
#include "utils/file_tail.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

// Breaks between lines are always written; final_break decides only about one after the last line.
std::string numbered_lines(int from, int to, bool final_break) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += "line " + std::to_string(i);
        if (i < to || final_break) {
            text += "\n";
        }
    }
    return text;
}

TEST(FileTailTest, LastLinesOfAFile) {
    test::TempDir dir;
    const auto log = dir / "lumivane.log";
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {numbered_lines(1, 25, true), numbered_lines(6, 25, false)},
        {numbered_lines(1, 25, false), numbered_lines(6, 25, false)},
        {numbered_lines(1, 3, true), numbered_lines(1, 3, false)},
        {"", ""},
        {"\n", ""},
        {"caf\xE9\n", "caf\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        test::write_file(log, c.content);
        EXPECT_EQ(read_last_lines(log, 20), c.expected);
    }
    // A missing file gives nullopt, which keeps it apart from an empty one.
    EXPECT_EQ(read_last_lines(dir / "missing.log", 20), std::nullopt);
}

TEST(FileTailTest, LargeFileReadsOnlyTheEnd) {
    test::TempDir dir;
    const auto log = dir / "big.log";
    std::string content(3'000'000, 'x');
    // Appended in two steps: GCC 12 warns falsely on "\n" + string (-Wrestrict).
    content += '\n';
    content += numbered_lines(1, 30, true);
    test::write_file(log, content);
    EXPECT_EQ(read_last_lines(log, 20), numbered_lines(11, 30, false));
}

} // namespace
} // namespace lumivane

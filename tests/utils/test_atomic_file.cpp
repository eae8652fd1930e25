/*
 * Checks that a file is replaced as a whole or left as it was. New content goes to a temporary
 * file that is then renamed over the old one, so the tests look at both the target's content and
 * the number of entries in its folder, where a leftover temporary file would be counted.
 */
#include "utils/atomic_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

TEST(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFiles) {
    test::TempDir dir;
    const auto path = dir / "settings.json";
    // Longer than the new content, so overwriting in place without truncating would leave a
    // visible tail.
    test::write_file(path, "old content that is longer");
    ASSERT_TRUE(write_file_atomically(path, "new"));
    EXPECT_EQ(test::read_file(path), "new");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(AtomicFileTest, FailureKeepsTheOldFile) {
    test::TempDir dir;
    // The parent folder doesn't exist, and the write reports failure instead of making it.
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "x.json", "data"));
    // A folder in the way of the rename.
    std::filesystem::create_directories(dir / "blocked" / "inner");
    EXPECT_FALSE(write_file_atomically(dir / "blocked", "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked"));
}

// A writer that throws (a database read failing half-way through an export) reaches the caller,
// and neither the old file nor a temporary one is left other than it was.
TEST(AtomicFileTest, WriterThatThrowsLeavesTheOldFileAndNoTemporaryFile) {
    test::TempDir dir;
    const auto path = dir / "export.json";
    test::write_file(path, "old");
    // Output has already gone to the stream when the exception comes, so cleanup has to happen
    // while it passes through.
    EXPECT_THROW(write_stream_atomically(path,
                                         [](std::ostream& out, std::string&) -> bool {
                                             out << "half";
                                             throw std::runtime_error("database disk image is malformed");
                                         }),
                 std::runtime_error);
    EXPECT_THROW(replace_file_atomically(path,
                                         [](const std::filesystem::path& temp) -> std::optional<std::string> {
                                             // Here the callback fills the temporary file by its
                                             // path, so a file with content exists when it throws.
                                             test::write_file(temp, "half");
                                             throw std::runtime_error("database is locked");
                                         }),
                 std::runtime_error);
    EXPECT_EQ(test::read_file(path), "old");
    // Counted after both failures, so one check covers the stream and the path variant.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

} // namespace
} // namespace lumivane

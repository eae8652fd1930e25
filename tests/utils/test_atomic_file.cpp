#include "utils/atomic_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

TEST(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFiles) {
    test::TempDir dir;
    const auto path = dir / "settings.json";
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
    EXPECT_FALSE(write_file_atomically(dir / "missing" / "x.json", "data"));
    // A folder in the way of the rename.
    std::filesystem::create_directories(dir / "blocked" / "inner");
    EXPECT_FALSE(write_file_atomically(dir / "blocked", "data"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked"));
}

} // namespace
} // namespace lumivane

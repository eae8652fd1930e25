#include "window_state.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

struct FileCase {
    const char* name;
    std::optional<std::string> content; // none: the file does not exist
    std::optional<WindowState> state;
    std::string error; // "{p}" stands for the file's path
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadWindowStateTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadWindowStateTest, GivesStateOrItsOwnError) {
    const FileCase& c = GetParam();
    test::TempDir dir;
    const auto path = dir / "current_window.json";
    if (c.content) {
        test::write_file(path, *c.content);
    }
    const WindowStateReadResult result = read_window_state(path);
    if (c.state) {
        ASSERT_TRUE(result.state.has_value()) << result.error.value_or("");
        EXPECT_EQ(*result.state, *c.state);
        EXPECT_FALSE(result.error.has_value());
    } else {
        EXPECT_FALSE(result.state.has_value());
        std::string expected = c.error;
        if (auto at = expected.find("{p}"); at != std::string::npos) {
            expected.replace(at, 3, path.string());
        }
        EXPECT_EQ(result.error.value_or("<none>"), expected);
    }
}

const char* const kNotAvailable = "Window state file not available: {p}";
const char* const kNotJson = "Window state file is not valid JSON: {p}";
const char* const kNotObject = "Window state JSON must be an object";
const char* const kFields = "Window state JSON must contain string app and title fields";
const char* const kTooLarge = "Window state file is larger than 1 MiB and not a window state: {p}";
const char* const kTooDeep = "Window state JSON nests deeper than 512 levels: {p}";
const char* const kNotRegular = "Window state file is not a regular file: {p}";

const std::string kSmallState = R"({"app": "a", "title": "t"})";

// A state whose member "x" holds arrays nested so that the whole text nests `levels` deep.
std::string nested_state(int levels) {
    return R"({"app": "a", "title": "t", "x": )" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadWindowStateTest,
    ::testing::Values(
        FileCase{"missing", std::nullopt, std::nullopt, kNotAvailable}, FileCase{"empty", "", std::nullopt, kNotJson},
        FileCase{"not_json", "{app: x}", std::nullopt, kNotJson},
        FileCase{"truncated", R"({"app": "code", "title": "ma)", std::nullopt, kNotJson},
        FileCase{"latin1", "{\"app\": \"caf\xE9\", \"title\": \"x\"}", std::nullopt, kNotJson},
        FileCase{"latin1_outside_strings", "{\"app\": \"a\", \"title\": \"x\"}\xE9", std::nullopt, kNotJson},
        FileCase{"bom", "\xEF\xBB\xBF{\"app\": \"code\", \"title\": \"x\"}", std::nullopt, kNotJson},
        FileCase{"array", "[]", std::nullopt, kNotObject}, FileCase{"string", "\"code\"", std::nullopt, kNotObject},
        FileCase{"null", "null", std::nullopt, kNotObject},
        FileCase{"no_title", R"({"app": "code"})", std::nullopt, kFields},
        FileCase{"app_number", R"({"app": 1, "title": "x"})", std::nullopt, kFields},
        FileCase{"title_null", R"({"app": "code", "title": null})", std::nullopt, kFields},
        FileCase{"empty_strings", R"({"app": "", "title": ""})", WindowState{"", "", ""}, ""},
        FileCase{"full", R"({"app": " org.gnome.Nautilus ", "title": "Home ", "timestamp": "2024-05-01T10:00:00Z"})",
                 WindowState{" org.gnome.Nautilus ", "Home ", "2024-05-01T10:00:00Z"}, ""},
        FileCase{"stamp_number", R"({"app": "a", "title": "t", "timestamp": 17})", WindowState{"a", "t", ""}, ""},
        FileCase{"stamp_null", R"({"app": "a", "title": "t", "timestamp": null})", WindowState{"a", "t", ""}, ""},
        FileCase{"extra_member", R"({"app": "a", "title": "t", "pid": 42})", WindowState{"a", "t", ""}, ""},
        FileCase{"duplicate_key_last_wins", R"({"app": "a", "title": "t", "app": "b"})", WindowState{"b", "t", ""}, ""},
        FileCase{"utf8_title", R"({"app": "a", "title": "Straße — ✓"})", WindowState{"a", "Straße — ✓", ""}, ""},
        FileCase{"duplicate_key_last_is_no_string", R"({"app": "a", "title": "t", "app": ["b"]})", std::nullopt,
                 kFields},
        FileCase{"member_of_a_nested_object_ignored", R"({"x": {"app": "b"}, "app": "a", "title": "t"})",
                 WindowState{"a", "t", ""}, ""},
        FileCase{"exactly_1_mib", kSmallState + std::string(1024 * 1024 - kSmallState.size(), ' '),
                 WindowState{"a", "t", ""}, ""},
        FileCase{"over_1_mib", kSmallState + std::string(1024 * 1024 - kSmallState.size() + 1, ' '), std::nullopt,
                 kTooLarge},
        FileCase{"nested_512_levels", nested_state(512), WindowState{"a", "t", ""}, ""},
        FileCase{"nested_513_levels", nested_state(513), std::nullopt, kTooDeep},
        FileCase{"a_million_open_brackets", std::string(1'000'000, '['), std::nullopt, kTooDeep}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(ReadWindowStateTest, FolderInPlaceOfFileIsNotAvailable) {
    test::TempDir dir;
    const auto result = read_window_state(dir.path());
    EXPECT_FALSE(result.state);
    EXPECT_EQ(result.error.value_or(""), "Window state file not available: " + dir.path().string());
}

TEST(ReadWindowStateTest, FifoAndDeviceAreRefusedWithoutWaitingOrReading) {
    if (test::kOnWindows) {
        GTEST_SKIP() << "Windows has no FIFOs or devices in folders";
    }
    test::TempDir dir;
    const auto fifo = dir / "fifo.json";
    ASSERT_TRUE(test::make_fifo(fifo));
    EXPECT_EQ(read_window_state(fifo).error.value_or(""), "Window state file is not a regular file: " + fifo.string());
    const auto endless = dir / "endless.json";
    std::filesystem::create_symlink("/dev/zero", endless);
    EXPECT_EQ(read_window_state(endless).error.value_or(""),
              "Window state file is not a regular file: " + endless.string());
}

TEST(WindowStateProviderTest, DefaultProviderReadsDataDirOrGivenFile) {
    if (test::kOnWindows) {
        GTEST_SKIP() << "on Windows the default provider asks Win32, not the state file";
    }
    test::TempDir dir;
    test::ScopedDataHome data_home(dir.path());
    test::write_file(dir / "lumivane" / "current_window.json", R"({"app": "default", "title": "d"})");
    test::write_file(dir / "other.json", R"({"app": "other", "title": "o"})");

    auto fallback = get_default_provider();
    auto given = get_default_provider(dir / "other.json");
    EXPECT_EQ(fallback->get_window_state().state.value_or(WindowState{}).app, "default");
    EXPECT_EQ(given->get_window_state().state.value_or(WindowState{}).app, "other");
    EXPECT_EQ(load_window_state(dir / "other.json").value_or(WindowState{}).title, "o");
    EXPECT_FALSE(load_window_state(dir / "missing.json").has_value());
}

TEST(WindowStateProviderTest, DummyAlwaysGivesItsError) {
    DummyWindowStateProvider dummy;
    const auto result = dummy.get_window_state();
    EXPECT_FALSE(result.state);
    EXPECT_EQ(result.error.value_or(""), "Native window tracking not implemented yet");
}

} // namespace
} // namespace lumivane

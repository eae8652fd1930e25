// The built `lumivane` up to its first sample, on every platform (the Windows build runs
// under Wine): command-line errors, a database it cannot use, paths beyond ASCII.

#include "cli/daemon_process.h"

namespace lumivane {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST_F(DaemonProcessTest, CommandLineErrors) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--interval", "abc"}, "lumivane: error: argument --interval: invalid float value: 'abc'\n"},
        {{"--bogus"}, "lumivane: error: unrecognized arguments: --bogus\n"},
        {{"--interval", "nan"}, "interval must be positive\n"},
        {{"--interval", "3", "--timeout", "-2"}, "timeout must be positive\n"},
    };
    for (const auto& [args, tail] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Daemon d(m_dir, args);
        EXPECT_EQ(d.wait(), 2);
        EXPECT_TRUE(d.err().ends_with(tail)) << d.err();
        if (tail.starts_with("lumivane:")) {
            EXPECT_TRUE(d.err().starts_with("usage: lumivane [-h]")) << d.err();
        }
        EXPECT_FALSE(fs::exists(data() / "lumivane.lock")); // nothing was started
    }
    Daemon help(m_dir, {"--help"});
    EXPECT_EQ(help.wait(), 0);
    EXPECT_TRUE(help.out().starts_with("usage: lumivane [-h]"));
}

TEST_F(DaemonProcessTest, DatabaseThatIsNotSQLiteExitsOneWithItsError) {
    fs::create_directories(data());
    test::write_file(db(), std::string(4096, 'x'));
    Daemon d(m_dir, fast());
    EXPECT_EQ(d.wait(), 1);
    EXPECT_NE(d.err().find("file is not a database"), std::string::npos) << d.err();
}

// Windows hands a program its arguments in the ANSI code page unless it reads them wide;
// "Данные ☃" has no spelling in any of them.
TEST_F(DaemonProcessTest, DatabasePathBeyondAsciiIsUsedAsGiven) {
    const fs::path folder = m_dir.path() / fs::path(u8"Данные ☃");
    const fs::path database = folder / "lumivane.db";
    Daemon d(m_dir, fast({"--database", path_to_utf8(database)}));
    ASSERT_TRUE(eventually([&] { return fs::exists(database) || !d.running(); })) << d.err();
    EXPECT_TRUE(d.running()) << d.err();
    EXPECT_TRUE(fs::exists(database)) << d.err();
    // Nothing was made under a garbled name.
    for (const auto& entry : fs::directory_iterator(m_dir.path())) {
        EXPECT_TRUE(entry.path() == folder || entry.path().filename() == "lumivane" ||
                    entry.path().extension() == ".out" || entry.path().extension() == ".err")
            << path_to_utf8(entry.path());
    }
}

} // namespace
} // namespace lumivane

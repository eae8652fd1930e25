// The main window on screens of known sizes at the dashboard's fixed interface scale. Each case
// starts an application of its own on an offscreen screen of that size, so this program makes
// no application for the whole run.
#include "gui/dashboard_window.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "gui/page_fixture.h"
#include "support/temp_dir.h"

// Readable failures for sizes.
static void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << " x " << size.height();
}

namespace lumivane {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;     // the screen's pixels
    const char* scale;     // the interface scale, as the dashboard sets it
    QSize available;       // the logical pixels the toolkit makes of them
    QSize window, minimum; // worked out by hand from the pixels
};

TEST(MainWindowScreen, WindowFitsTheScreen) {
    const ScreenCase cases[] = {
        // Room for the default size.
        {"1920x1200", 1920, 1200, "1.4", {1371, 857}, {1280, 820}, {1024, 680}},
        // 549 x 1.4 = 768.6 rounds to 769 pixels, one row more than the screen has; 548 gives 767.
        {"1366x768", 1366, 768, "1.4", {976, 549}, {976, 548}, {976, 548}},
        // 914 x 514 logical pixels also come from a 1279 x 719 screen, which 914 x 514 would
        // overrun by one; 913 x 513 give 1278 x 718 pixels.
        {"1280x720", 1280, 720, "1.4", {914, 514}, {913, 513}, {913, 513}},
        // Without scaling only the height is short.
        {"1366x768 unscaled", 1366, 768, "1", {1366, 768}, {1280, 768}, {1024, 680}},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::ScopedEnv data_home("XDG_DATA_HOME", dir.path().c_str());
        test::ScopedEnv scale("QT_SCALE_FACTOR", c.scale);
        const std::filesystem::path config = dir / "screen.json";
        test::write_file(config, R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": )" +
                                     std::to_string(c.width) + R"(, "height": )" + std::to_string(c.height) + "}]}");
        std::string program = "lumivane-gui-test";
        std::string platform_option = "-platform";
        std::string platform = "offscreen:configfile=" + config.string();
        std::vector<char*> argv = {program.data(), platform_option.data(), platform.data(), nullptr};
        int argc = 3;
        QApplication app(argc, argv.data());
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), c.available);

        test::PageFixture parts;
        MainWindow window(parts.repository(), parts.context(), 5);
        EXPECT_EQ(window.size(), c.window);
        EXPECT_EQ(window.minimumSize(), c.minimum);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), c.window); // showing it does not grow it
    }
}

} // namespace
} // namespace lumivane

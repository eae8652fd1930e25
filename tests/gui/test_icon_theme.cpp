#include "gui/icon_theme.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageWriter>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumivane {
namespace {

QString qs(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

void write_png(const std::filesystem::path& path, QSize size, QColor colour) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(qs(path), "PNG"));
}

void write_svg(const std::filesystem::path& path, QSize size, const char* colour) {
    test::write_file(path, "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(size.width()) +
                               "' height='" + std::to_string(size.height()) +
                               "'><rect width='100%' height='100%' fill='" + colour + "'/></svg>");
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A Windows .ico holding one square 32-bit image per size, each of one colour.
void write_ico(const std::filesystem::path& path, const std::vector<std::pair<int, QColor>>& images) {
    std::string header;
    std::string data;
    put_le(header, 0, 2);
    put_le(header, 1, 2);
    put_le(header, static_cast<std::uint32_t>(images.size()), 2);
    const std::uint32_t first = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [side, colour] : images) {
        std::string bitmap;
        put_le(bitmap, 40, 4);
        put_le(bitmap, static_cast<std::uint32_t>(side), 4);
        put_le(bitmap, static_cast<std::uint32_t>(2 * side), 4); // the colours and the mask
        put_le(bitmap, 1, 2);
        put_le(bitmap, 32, 2);
        for (int i = 0; i < 6; ++i) {
            put_le(bitmap, 0, 4);
        }
        for (int i = 0; i < side * side; ++i) {
            bitmap.push_back(static_cast<char>(colour.blue()));
            bitmap.push_back(static_cast<char>(colour.green()));
            bitmap.push_back(static_cast<char>(colour.red()));
            bitmap.push_back(static_cast<char>(0xff));
        }
        bitmap.append(static_cast<std::size_t>(((side + 31) / 32) * 4 * side), '\0');
        put_le(header, static_cast<std::uint32_t>(side % 256), 1);
        put_le(header, static_cast<std::uint32_t>(side % 256), 1);
        put_le(header, 0, 2);
        put_le(header, 1, 2);
        put_le(header, 32, 2);
        put_le(header, static_cast<std::uint32_t>(bitmap.size()), 4);
        put_le(header, first + static_cast<std::uint32_t>(data.size()), 4);
        data += bitmap;
    }
    test::write_file(path, header + data);
}

void put_be(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// A GTK icon cache (icon-theme.cache): for each icon name, the folders that hold it, in the
// order given.
void write_gtk_cache(const std::filesystem::path& path, const std::vector<std::string>& folders,
                     const std::vector<std::pair<std::string, std::vector<int>>>& icons) {
    constexpr std::uint32_t kBuckets = 5;
    const auto hash = [](const std::string& name) {
        std::uint32_t h = static_cast<std::uint32_t>(static_cast<signed char>(name[0]));
        for (std::size_t i = 1; i < name.size(); ++i) {
            h = (h << 5) - h + static_cast<std::uint32_t>(static_cast<signed char>(name[i]));
        }
        return h;
    };
    // Laid out as: header, hash table, icons, image lists, folder list, texts.
    const std::uint32_t table = 12;
    const std::uint32_t first_icon = table + 4 + 4 * kBuckets;
    std::uint32_t lists = first_icon + 12 * static_cast<std::uint32_t>(icons.size());
    std::vector<std::uint32_t> list_at;
    for (const auto& icon : icons) {
        list_at.push_back(lists);
        lists += 4 + 8 * static_cast<std::uint32_t>(icon.second.size());
    }
    const std::uint32_t folder_list = lists;
    std::uint32_t texts = folder_list + 4 + 4 * static_cast<std::uint32_t>(folders.size());
    std::string strings;
    const auto add_text = [&](const std::string& text) {
        const std::uint32_t at = texts + static_cast<std::uint32_t>(strings.size());
        strings += text;
        strings.push_back('\0');
        return at;
    };
    std::vector<std::uint32_t> bucket(kBuckets, 0);
    std::vector<std::uint32_t> chain(icons.size(), 0);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const std::uint32_t b = hash(icons[i].first) % kBuckets;
        chain[i] = bucket[b];
        bucket[b] = first_icon + 12 * static_cast<std::uint32_t>(i);
    }
    std::string out;
    put_be(out, 1, 2);
    put_be(out, 0, 2);
    put_be(out, table, 4);
    put_be(out, folder_list, 4);
    put_be(out, kBuckets, 4);
    for (const std::uint32_t b : bucket) {
        put_be(out, b, 4);
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
        put_be(out, chain[i], 4);
        put_be(out, add_text(icons[i].first), 4);
        put_be(out, list_at[i], 4);
    }
    for (const auto& icon : icons) {
        put_be(out, static_cast<std::uint32_t>(icon.second.size()), 4);
        for (const int folder : icon.second) {
            put_be(out, static_cast<std::uint32_t>(folder), 2);
            put_be(out, 4, 2); // a .png
            put_be(out, 0, 4);
        }
    }
    put_be(out, static_cast<std::uint32_t>(folders.size()), 4);
    for (const std::string& folder : folders) {
        put_be(out, add_text(folder), 4);
    }
    test::write_file(path, out + strings);
}

// Runs on a worker thread, as the icon lookup does.
template <typename Fn> auto on_worker(Fn fn) {
    decltype(fn()) result;
    QThread* thread = nullptr;
    QThreadPool pool;
    pool.start([&] {
        thread = QThread::currentThread();
        result = fn();
    });
    pool.waitForDone();
    EXPECT_NE(thread, QThread::currentThread());
    return result;
}

const char* const kMainIndex = R"([Icon Theme]
Name=Main
# the scale-2 folder and a folder without a section of its own; a trailing comma
Inherits=parent
Directories=16x16/apps,32x32/apps,48x48/apps,scalable/apps,thr/apps,16x16@2/apps,nosection/apps,

[16x16/apps]
Size=16
Type=Fixed

[32x32/apps]
Size=32
Type=Fixed

[48x48/apps]
Size=48
Type=Fixed

[scalable/apps]
Size=16
MinSize=8
MaxSize=512
Type=Scalable

[thr/apps]
Size=64
Type=Threshold
Threshold=2

[16x16@2/apps]
Size=16
Scale=2
Type=Fixed
)";

const char* one_folder_theme(const char* name) {
    static std::string text;
    text =
        std::string("[Icon Theme]\nName=") + name + "\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n";
    return text.c_str();
}

// Two folders of themes, the main theme spread over both, its parent, a fallback theme,
// "hicolor", and a folder of icons outside any theme.
class IconThemeTest : public ::testing::Test {
protected:
    IconThemeTest() {
        const auto base = dir / "icons";
        const auto more = dir / "more-icons";
        test::write_file(base / "main" / "index.theme", kMainIndex);
        test::write_file(base / "parent" / "index.theme", one_folder_theme("parent"));
        test::write_file(base / "fallback" / "index.theme", one_folder_theme("fallback"));
        test::write_file(base / "hicolor" / "index.theme", one_folder_theme("hicolor"));
        const auto main = base / "main";
        write_png(main / "16x16/apps/sizes.png", {16, 16}, Qt::red);
        write_png(main / "48x48/apps/sizes.png", {48, 48}, Qt::blue);
        write_png(main / "32x32/apps/both.png", {32, 32}, Qt::red);
        write_svg(main / "scalable/apps/both.svg", {16, 16}, "blue");
        write_svg(main / "scalable/apps/onlysvg.svg", {16, 16}, "lime");
        write_svg(main / "scalable/apps/widesvg.svg", {32, 16}, "lime");
        write_png(main / "16x16/apps/pngsmall.png", {16, 16}, Qt::red);
        write_svg(main / "scalable/apps/pngsmall.svg", {16, 16}, "blue");
        write_png(main / "thr/apps/th.png", {64, 64}, Qt::cyan);
        write_png(main / "16x16/apps/th.png", {16, 16}, Qt::red);
        write_png(main / "16x16@2/apps/hd.png", {32, 32}, Qt::blue);
        write_png(main / "16x16/apps/hd.png", {16, 16}, Qt::red);
        write_png(main / "16x16/apps/foo.png", {16, 16}, Qt::red);
        write_png(main / "48x48/apps/wide.png", {48, 24}, Qt::darkRed);
        write_png(main / "nosection/apps/hidden.png", {16, 16}, Qt::red);
        write_png(more / "main" / "32x32/apps/second.png", {32, 32}, Qt::darkGreen);
        write_png(more / "main" / "32x32/apps/both.png", {32, 32}, Qt::darkBlue);
        write_png(base / "parent" / "32x32/apps/foo-bar.png", {32, 32}, Qt::green);
        write_png(base / "parent" / "32x32/apps/qq.png", {32, 32}, Qt::green);
        write_png(base / "fallback" / "32x32/apps/order.png", {32, 32}, Qt::magenta);
        write_png(base / "hicolor" / "32x32/apps/order.png", {32, 32}, Qt::yellow);
        write_png(base / "hicolor" / "32x32/apps/hi.png", {32, 32}, Qt::yellow);
        write_png(dir / "pixmaps" / "unth.png", {20, 20}, Qt::cyan);
        write_svg(dir / "pixmaps" / "unthsvg.svg", {16, 16}, "lime");

        settings.theme = "main";
        settings.fallback_theme = "fallback";
        settings.search_paths = {qs(base), qs(more)};
        settings.fallback_paths = {qs(dir / "pixmaps")};
    }

    // The toolkit's own lookup over the same folders, as the reference.
    void use_as_toolkit_settings() const {
        // Setting the folders again makes the toolkit read the themes afresh.
        QIcon::setThemeSearchPaths(settings.search_paths);
        QIcon::setFallbackSearchPaths(settings.fallback_paths);
        QIcon::setFallbackThemeName(settings.fallback_theme);
        QIcon::setThemeName(settings.theme);
    }

    void expect_toolkits_images() {
        use_as_toolkit_settings();
        const char* names[] = {"sizes",  "both", "onlysvg", "widesvg", "pngsmall", "th",
                               "hd",     "foo",  "foo-bar", "qq-r",    "order",    "hi",
                               "second", "wide", "unth",    "unthsvg", "unth-x",   "nothing"};
        for (const qreal ratio : {1.0, 1.4, 2.0}) {
            settings.device_pixel_ratio = ratio;
            const IconTheme theme(settings);
            for (const char* name : names) {
                for (const int size : {16, 19, 24, 28, 32, 38, 40, 62}) {
                    SCOPED_TRACE(std::string(name) + " at " + std::to_string(size) + " x " + std::to_string(ratio));
                    const QImage expected = QIcon::fromTheme(name).pixmap(QSize(size, size), ratio).toImage();
                    const QImage image = on_worker([&] { return theme.image(name, size); });
                    ASSERT_EQ(image.isNull(), expected.isNull());
                    if (image.isNull()) {
                        continue;
                    }
                    EXPECT_EQ(image.size(), expected.size());
                    EXPECT_NEAR(image.devicePixelRatio(), expected.devicePixelRatio(), 1e-6);
                    const QPoint centre(image.width() / 2, image.height() / 2);
                    EXPECT_EQ(image.pixelColor(centre).name(QColor::HexArgb),
                              expected.pixelColor(centre).name(QColor::HexArgb));
                }
            }
        }
        settings.device_pixel_ratio = 1.0;
    }

    test::TempDir dir;
    IconThemeSettings settings;
};

TEST_F(IconThemeTest, FindsTheFileTheThemeRulesName) {
    const struct {
        const char* name;
        int size;
        const char* file; // below the test's folder; empty: none
    } cases[] = {
        {"sizes", 16, "icons/main/16x16/apps/sizes.png"},
        {"sizes", 24, "icons/main/16x16/apps/sizes.png"}, // the nearest size
        {"sizes", 40, "icons/main/48x48/apps/sizes.png"},
        {"both", 32, "more-icons/main/32x32/apps/both.png"}, // a picture of the exact size wins
        {"both", 24, "icons/main/scalable/apps/both.svg"},   // a drawing of any size in its range
        {"th", 62, "icons/main/thr/apps/th.png"},            // within the threshold of 64
        {"hd", 16, "icons/main/16x16/apps/hd.png"},          // the scale-2 folder only on scale-2 screens
        {"second", 32, "more-icons/main/32x32/apps/second.png"},
        // A name not found loses its last "-part" within the theme before the parents are asked.
        {"foo-bar", 32, "icons/main/16x16/apps/foo.png"},
        {"foo-bar-baz", 32, "icons/main/16x16/apps/foo.png"},
        {"qq-r", 32, "icons/parent/32x32/apps/qq.png"},
        // A theme without parents falls back to the fallback theme, then "hicolor".
        {"order", 32, "icons/fallback/32x32/apps/order.png"},
        {"hi", 32, "icons/hicolor/32x32/apps/hi.png"},
        {"unth", 24, "pixmaps/unth.png"},
        {"unthsvg", 24, "pixmaps/unthsvg.svg"},
        {"unth-x", 24, ""}, // no shortening outside the themes
        {"hidden", 16, ""}, // a folder without a section is not part of the theme
        {"nothing", 24, ""},
        {"", 24, ""},
    };
    const IconTheme theme(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.size));
        const IconFile file = on_worker([&] { return theme.find(c.name, c.size); });
        EXPECT_EQ(file.path.toStdString(), *c.file ? (dir / c.file).string() : std::string());
        EXPECT_EQ(file.scalable, file.path.endsWith(".svg"));
    }
}

// Made on a worker, every image matches what the toolkit's own icon gives on this thread: the
// same file, pixel size and pixel ratio, at every screen scale.
TEST_F(IconThemeTest, ImagesMatchTheToolkitsIcons) {
    expect_toolkits_images();
}

// A theme folder with an up-to-date GTK icon cache is searched in the cache's order, which
// decides between two sizes as near as each other, and an icon the cache leaves out is not
// seen there; an out-of-date cache is passed over.
TEST_F(IconThemeTest, AnIconCacheGivesTheOrderWhileItIsUpToDate) {
    const auto main = dir / "icons" / "main";
    const auto cache = main / "icon-theme.cache";
    write_gtk_cache(cache, {"16x16/apps", "48x48/apps", "32x32/apps", "scalable/apps", "thr/apps"},
                    {{"sizes", {1, 0}}, {"both", {3, 2}}, {"th", {0, 4}}, {"foo", {0}}});
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(cache, now + std::chrono::seconds(10));

    IconTheme cached(settings);
    EXPECT_EQ(cached.find("sizes", 32).path.toStdString(), (main / "16x16/apps/sizes.png").string());
    EXPECT_EQ(cached.find("onlysvg", 24).path, QString()); // on disk but not in the cache
    EXPECT_EQ(cached.find("foo-bar", 32).path.toStdString(), (main / "16x16/apps/foo.png").string());
    expect_toolkits_images();

    std::filesystem::last_write_time(main / "48x48/apps", now + std::chrono::seconds(20));
    IconTheme stale(settings);
    EXPECT_EQ(stale.find("sizes", 32).path.toStdString(), (main / "48x48/apps/sizes.png").string());
    EXPECT_EQ(stale.find("onlysvg", 24).path.toStdString(), (main / "scalable/apps/onlysvg.svg").string());
    expect_toolkits_images();

    // A cache cut short is not used either.
    const std::string whole = test::read_file(cache);
    test::write_file(cache, whole.substr(0, whole.size() / 2));
    std::filesystem::last_write_time(cache, now + std::chrono::seconds(30));
    IconTheme broken(settings);
    EXPECT_EQ(broken.find("onlysvg", 24).path.toStdString(), (main / "scalable/apps/onlysvg.svg").string());
    expect_toolkits_images();
}

TEST_F(IconThemeTest, FilesAreReadAsTheToolkitReadsThem) {
    write_ico(dir / "logo.ico", {{16, Qt::red}, {48, Qt::blue}, {32, Qt::green}});
    write_png(dir / "logo.png", {256, 128}, Qt::cyan);
    write_svg(dir / "logo.svg", {10, 20}, "lime");
    test::write_file(dir / "broken.png", "not an image");
    for (const char* file : {"logo.ico", "logo.png", "logo.svg", "broken.png", "missing.png"}) {
        for (const qreal ratio : {1.0, 1.4}) {
            for (const int size : {16, 24, 32, 40, 64}) {
                SCOPED_TRACE(std::string(file) + " at " + std::to_string(size) + " x " + std::to_string(ratio));
                const QString path = qs(dir / file);
                const QImage expected = QIcon(path).pixmap(QSize(size, size), ratio).toImage();
                const QImage image = on_worker([&] { return load_icon_image(path, size, ratio); });
                ASSERT_EQ(image.isNull(), expected.isNull());
                if (image.isNull()) {
                    continue;
                }
                EXPECT_EQ(image.size(), expected.size());
                EXPECT_NEAR(image.devicePixelRatio(), expected.devicePixelRatio(), 1e-6);
                const QPoint centre(image.width() / 2, image.height() / 2);
                EXPECT_EQ(image.pixelColor(centre).name(), expected.pixelColor(centre).name());
            }
        }
    }
}

TEST_F(IconThemeTest, AThemeThatIsNotThereLeavesTheFallbackTheme) {
    settings.theme = "absent";
    const IconTheme theme(settings);
    EXPECT_EQ(theme.find("order", 32).path.toStdString(), (dir / "icons/fallback/32x32/apps/order.png").string());
    EXPECT_TRUE(theme.find("sizes", 32).path.isEmpty());

    settings.search_paths = {qs(dir / "nowhere")};
    const IconTheme none(settings);
    EXPECT_TRUE(none.find("order", 32).path.isEmpty());
    EXPECT_EQ(none.find("unth", 32).path.toStdString(), (dir / "pixmaps/unth.png").string());
}

} // namespace
} // namespace lumivane

#include "gui/icon_theme.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QThread>
#include <QThreadPool>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

// An image made on a worker against the toolkit's own for the same icon: both null, or of the
// same pixel size, pixel ratio and colour at the centre.
void expect_like_toolkits(const QImage& image, const QImage& expected) {
    ASSERT_EQ(image.isNull(), expected.isNull());
    if (image.isNull()) {
        return;
    }
    EXPECT_EQ(image.size(), expected.size());
    EXPECT_NEAR(image.devicePixelRatio(), expected.devicePixelRatio(), 1e-6);
    const QPoint centre(image.width() / 2, image.height() / 2);
    EXPECT_EQ(image.pixelColor(centre).name(QColor::HexArgb), expected.pixelColor(centre).name(QColor::HexArgb));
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
                    expect_like_toolkits(on_worker([&] { return theme.image(name, size); }), expected);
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
                expect_like_toolkits(on_worker([&] { return load_icon_image(path, size, ratio); }), expected);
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

// ---- Damaged and hostile files ------------------------------------------------------------

std::uint32_t get_be32(const std::string& data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data.at(at + i));
    }
    return value;
}

void set_be(std::string& data, std::size_t at, std::uint32_t value, int bytes) {
    std::string encoded;
    put_be(encoded, value, bytes);
    data.replace(at, encoded.size(), encoded);
}

// The most this process has held in memory so far, in MiB.
long peak_memory_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Opens the writing end of a FIFO once `delay` has passed, and again whenever a reader waits,
// so that a read that wrongly waits on it ends: a lookup that opens the FIFO then shows as one
// that took that long, instead of hanging the test.
class FifoRelease {
public:
    FifoRelease(std::filesystem::path path, std::chrono::milliseconds delay)
        : m_thread([this, path = std::move(path), delay] {
              std::unique_lock lock(m_mutex);
              if (m_stop.wait_for(lock, delay, [this] { return m_done; })) {
                  return;
              }
              while (!m_stop.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; })) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                  }
              }
          }) {}
    ~FifoRelease() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_done = false;
    std::thread m_thread;
};

constexpr auto kFifoDelay = std::chrono::milliseconds(3000);
constexpr qint64 kQuickMs = 1500; // far more than any of these lookups needs

// What a file can be instead of a small regular one: nothing of it may be read.
enum class NotAFile { Fifo, Endless, Huge, LinkToItself };

struct NotAFileCase {
    NotAFile kind;
    const char* what;
};

constexpr NotAFileCase kNotAFile[] = {
    {NotAFile::Fifo, "a FIFO"},
    {NotAFile::Huge, "a 300 MiB file"},
    {NotAFile::LinkToItself, "a link to itself"},
    {NotAFile::Endless, "a link to an endless device"},
};

void make_not_a_file(const std::filesystem::path& path, NotAFile kind) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    switch (kind) {
    case NotAFile::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case NotAFile::Endless:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    case NotAFile::Huge:
        test::write_file(path, "");
        std::filesystem::resize_file(path, 300u << 20); // sparse: takes no room on disk
        break;
    case NotAFile::LinkToItself:
        std::filesystem::create_symlink(path.filename(), path);
        break;
    }
}

// An index.theme, an icon cache or an icon file that is a FIFO, a device that never ends, a
// huge file or a link loop is not read: the lookup neither waits nor fills memory, and goes on
// as if the file were not there.
TEST_F(IconThemeTest, FilesThatCouldBlockOrNeverEndAreNotRead) {
    const auto main = dir / "icons" / "main";
    const std::string index = test::read_file(main / "index.theme");
    const long memory_before = peak_memory_mib();
    for (const NotAFileCase& c : kNotAFile) {
        const auto check = [&](const std::filesystem::path& path, const std::string& what,
                               const std::function<void()>& lookup) {
            SCOPED_TRACE(what + " as " + c.what);
            make_not_a_file(path, c.kind);
            const auto now = std::filesystem::file_time_type::clock::now();
            if (c.kind == NotAFile::Huge) {
                std::filesystem::last_write_time(path, now + std::chrono::seconds(10)); // a cache up to date
            }
            const FifoRelease release(path, kFifoDelay);
            QElapsedTimer timer;
            timer.start();
            lookup();
            EXPECT_LT(timer.elapsed(), kQuickMs);
            std::filesystem::remove(path);
        };
        check(main / "index.theme", "index.theme", [&] {
            const IconTheme theme(settings);
            // The theme is taken as not there.
            EXPECT_EQ(theme.find("order", 32).path.toStdString(),
                      (dir / "icons/fallback/32x32/apps/order.png").string());
            EXPECT_TRUE(theme.find("sizes", 32).path.isEmpty());
        });
        test::write_file(main / "index.theme", index);
        check(main / "icon-theme.cache", "the icon cache", [&] {
            const IconTheme theme(settings);
            // The folders are searched as without a cache.
            EXPECT_EQ(theme.find("sizes", 40).path.toStdString(), (main / "48x48/apps/sizes.png").string());
            EXPECT_EQ(theme.find("onlysvg", 24).path.toStdString(), (main / "scalable/apps/onlysvg.svg").string());
        });
        for (const char* name : {"icon.png", "icon.svg", "icon.ico"}) {
            check(dir / "files" / name, name, [&] {
                EXPECT_TRUE(on_worker([&] { return load_icon_image(qs(dir / "files" / name), 32, 1.0); }).isNull());
            });
        }
        // Outside the themes a name that is no file is passed over for the next folder.
        settings.fallback_paths = {qs(dir / "odd-pixmaps"), qs(dir / "pixmaps")};
        check(dir / "odd-pixmaps" / "unth.png", "a loose icon", [&] {
            const IconTheme theme(settings);
            EXPECT_EQ(theme.find("unth", 24).path.toStdString(), (dir / "pixmaps/unth.png").string());
            EXPECT_FALSE(on_worker([&] { return theme.image("unth", 24); }).isNull());
        });
        settings.fallback_paths = {qs(dir / "pixmaps")};
    }
    EXPECT_LT(peak_memory_mib() - memory_before, 100);
}

// The cache that the damage cases start from, as the order test writes it, up to date.
std::string write_sample_cache(const std::filesystem::path& cache) {
    write_gtk_cache(cache, {"16x16/apps", "48x48/apps", "32x32/apps", "scalable/apps", "thr/apps"},
                    {{"sizes", {1, 0}}, {"both", {3, 2}}, {"th", {0, 4}}, {"foo", {0}}});
    return test::read_file(cache);
}

// Where the parts of a cache start: the hash table's buckets, the icons, their image lists.
constexpr std::size_t kBuckets = 16;
constexpr std::size_t kIcons = 36;
constexpr std::size_t kIconCount = 4;

// A damaged cache is searched as if it were not there, whether the damage shows when it is
// opened or only where a name's lookup leads: a lookup never stops at a bad offset with
// nothing found, nor goes round a chain that loops. Damage in one icon's entry leaves the
// cache's answer for other names standing.
TEST_F(IconThemeTest, ADamagedIconCacheIsPassedOver) {
    const auto main = dir / "icons" / "main";
    const auto cache = main / "icon-theme.cache";
    const std::vector<const char*> all = {"sizes", "both", "th", "foo", "foo-bar", "onlysvg", "nothing"};
    const std::vector<const char*> held = {"sizes", "both", "th", "foo", "foo-bar"}; // by the cache
    const auto answers = [&](const std::vector<const char*>& names) {
        const IconTheme theme(settings);
        std::vector<std::string> found;
        for (const char* name : names) {
            for (const int size : {16, 32, 48}) {
                found.push_back(on_worker([&] { return theme.find(name, size); }).path.toStdString());
            }
        }
        return found;
    };
    const std::vector<std::string> without_cache = answers(all);
    const std::vector<std::string> held_without_cache = answers(held);
    const std::string whole = write_sample_cache(cache);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(cache, now + std::chrono::seconds(10));
    ASSERT_NE(answers(held), held_without_cache); // the cache itself does change the answers

    const auto each_icon = [](const std::function<void(std::size_t)>& change) {
        for (std::size_t i = 0; i < kIconCount; ++i) {
            change(kIcons + 12 * i);
        }
    };
    const std::size_t past_end = whole.size() + 100;
    enum Reach { Whole, ItsIcons }; // the cache passed over for every name, or for its own
    const struct {
        const char* what;
        Reach reach;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"another version", Whole, [](std::string& d) { set_be(d, 0, 2, 2); }},
        {"the hash table past the end", Whole, [&](std::string& d) { set_be(d, 4, past_end, 4); }},
        {"the folder list past the end", Whole, [&](std::string& d) { set_be(d, 8, past_end, 4); }},
        {"more folders than the file holds", Whole, [](std::string& d) { set_be(d, get_be32(d, 8), 0xffffffffu, 4); }},
        {"buckets past the end", Whole,
         [&](std::string& d) {
             for (std::size_t b = 0; b < 5; ++b) {
                 set_be(d, kBuckets + 4 * b, past_end, 4);
             }
         }},
        {"names past the end", ItsIcons,
         [&](std::string& d) { each_icon([&](std::size_t at) { set_be(d, at + 4, past_end, 4); }); }},
        {"image lists past the end", ItsIcons,
         [&](std::string& d) { each_icon([&](std::size_t at) { set_be(d, at + 8, past_end, 4); }); }},
        {"more images than the file holds", ItsIcons,
         [&](std::string& d) { each_icon([&](std::size_t at) { set_be(d, get_be32(d, at + 8), 0xffffffffu, 4); }); }},
        {"folder numbers past the folder list", ItsIcons,
         [&](std::string& d) { each_icon([&](std::size_t at) { set_be(d, get_be32(d, at + 8) + 4, 77, 2); }); }},
        {"every bucket on one icon whose chain leads back to itself", Whole,
         [&](std::string& d) {
             for (std::size_t b = 0; b < 5; ++b) {
                 set_be(d, kBuckets + 4 * b, kIcons + 12, 4);
             }
             set_be(d, kIcons + 12, kIcons + 12, 4);
             set_be(d, kIcons + 12 + 4, get_be32(d, get_be32(d, 8) + 4), 4); // named as a folder
         }},
        {"cut after its header", Whole, [](std::string& d) { d.resize(12); }},
        {"cut in its icons", Whole, [](std::string& d) { d.resize(kIcons + 20); }},
        {"cut in its folder list", Whole, [](std::string& d) { d.resize(get_be32(d, 8) + 10); }},
        {"cut before its last text ends", Whole, [](std::string& d) { d.pop_back(); }},
        {"empty", Whole, [](std::string& d) { d.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = whole;
        c.damage(damaged);
        test::write_file(cache, damaged);
        std::filesystem::last_write_time(cache, now + std::chrono::seconds(10));
        if (c.reach == Whole) {
            EXPECT_EQ(answers(all), without_cache);
        } else {
            EXPECT_EQ(answers(held), held_without_cache);
        }
    }
}

// A cache laid out to cost much time or memory: a chain that loops through a name a quarter
// of a MiB long, or a thousand folders that each name one such text. It is passed over,
// quickly.
TEST_F(IconThemeTest, AnIconCacheBuiltToCostTimeOrMemoryIsPassedOver) {
    const auto main = dir / "icons" / "main";
    const auto cache = main / "icon-theme.cache";
    const std::vector<std::string> names = {"sizes", "both", "th", "foo", "onlysvg", "a", "b", "c"};
    std::vector<std::string> without_cache;
    {
        const IconTheme theme(settings);
        for (const std::string& name : names) {
            without_cache.push_back(theme.find(QString::fromStdString(name), 40).path.toStdString());
        }
    }
    // Header, a hash table of one bucket, one icon, its image list, the folder list, a
    // folder's name and a long text. The icon is named by the long text and so, when there are
    // many, is every folder, each from one character further on.
    const auto build = [](std::uint32_t folders) {
        constexpr std::uint32_t table = 12, icon = 20, images = 32, folder_list = 44;
        const std::uint32_t short_text = folder_list + 4 + 4 * folders;
        const std::uint32_t long_text = short_text + 11;
        std::string out;
        put_be(out, 1, 2);
        put_be(out, 0, 2);
        put_be(out, table, 4);
        put_be(out, folder_list, 4);
        put_be(out, 1, 4);
        put_be(out, icon, 4);
        put_be(out, icon, 4); // the chain leads back to the same icon
        put_be(out, long_text, 4);
        put_be(out, images, 4);
        put_be(out, 1, 4);
        put_be(out, 0, 2);
        put_be(out, 4, 2);
        put_be(out, 0, 4);
        put_be(out, folders, 4);
        for (std::uint32_t i = 0; i < folders; ++i) {
            put_be(out, folders == 1 ? short_text : long_text + i, 4);
        }
        out += std::string("16x16/apps") + '\0';
        out.append(256 * 1024, 'a');
        out.push_back('\0');
        return out;
    };
    for (const std::uint32_t folders : {1u, 1024u}) {
        SCOPED_TRACE(std::to_string(folders) + " folders");
        test::write_file(cache, build(folders));
        std::filesystem::last_write_time(cache,
                                         std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
        const long memory_before = peak_memory_mib();
        QElapsedTimer timer;
        timer.start();
        const IconTheme theme(settings);
        std::vector<std::string> found;
        for (const std::string& name : names) {
            found.push_back(on_worker([&] { return theme.find(QString::fromStdString(name), 40); }).path.toStdString());
        }
        EXPECT_EQ(found, without_cache);
        EXPECT_LT(timer.elapsed(), kQuickMs);
        EXPECT_LT(peak_memory_mib() - memory_before, 100);
    }
}

// An image that says it is far larger than any icon is refused before it is decoded.
TEST_F(IconThemeTest, AnImageTooLargeToDecodeIsRefused) {
    const auto path = dir / "huge.png";
    write_png(path, {16, 16}, Qt::red);
    std::string png = test::read_file(path);
    // The header chunk: its width and height, then its checksum over type and data.
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    set_be(png, 16, 100000, 4);
    set_be(png, 20, 100000, 4);
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= static_cast<unsigned char>(png[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    set_be(png, 29, crc ^ 0xffffffffu, 4);
    test::write_file(path, png);
    ASSERT_EQ(QImageReader(qs(path)).size(), QSize(100000, 100000));

    const long memory_before = peak_memory_mib();
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(on_worker([&] { return load_icon_image(qs(path), 32, 1.0); }).isNull());
    EXPECT_LT(timer.elapsed(), kQuickMs);
    EXPECT_LT(peak_memory_mib() - memory_before, 100);
}

// Themes that inherit each other, and folders that are link loops, or a search folder that is
// one, end the search instead of going round.
TEST_F(IconThemeTest, LoopsAmongThemesAndFoldersEnd) {
    const auto base = dir / "icons";
    test::write_file(base / "parent" / "index.theme", "[Icon Theme]\nName=parent\nInherits=main, parent ,main\n"
                                                      "Directories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    std::filesystem::remove_all(base / "main" / "48x48/apps");
    std::filesystem::create_symlink("apps", base / "main" / "48x48/apps");
    std::filesystem::create_directories(dir / "loops");
    std::filesystem::create_symlink("a", dir / "loops" / "b");
    std::filesystem::create_symlink("b", dir / "loops" / "a");
    settings.search_paths.prepend(qs(dir / "loops" / "a"));

    QElapsedTimer timer;
    timer.start();
    const IconTheme theme(settings);
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"qq", "icons/parent/32x32/apps/qq.png"},        // the parent still answers
        {"hi", "icons/hicolor/32x32/apps/hi.png"},       // and "hicolor" after it
        {"sizes", "icons/main/16x16/apps/sizes.png"},    // the looping folder holds nothing
        {"order", "icons/hicolor/32x32/apps/order.png"}, // themes with parents have no fallback theme
        {"nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(on_worker([&] { return theme.find(c.name, 48); }).path.toStdString(),
                  *c.file ? (dir / c.file).string() : std::string());
    }
    EXPECT_LT(timer.elapsed(), kQuickMs);
}

TEST_F(IconThemeTest, AFolderThatCannotBeReadHoldsNothing) {
    const auto locked = dir / "locked" / "main" / "32x32/apps";
    write_png(locked / "locked.png", {32, 32}, Qt::red);
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const bool readable = !QDir(qs(locked)).entryList(QDir::Files).isEmpty();
    settings.search_paths.append(qs(dir / "locked"));
    const IconTheme theme(settings);
    const IconFile found = theme.find("locked", 32);
    const IconFile other = theme.find("both", 32);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    if (readable) {
        GTEST_SKIP() << "this user reads folders whatever their rights";
    }
    EXPECT_TRUE(found.path.isEmpty());
    EXPECT_EQ(other.path.toStdString(), (dir / "more-icons/main/32x32/apps/both.png").string());
}

} // namespace
} // namespace lumivane

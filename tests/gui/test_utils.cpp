/*
 * Checks how application icons are found, at three levels: the list of candidate names for an
 * application, the resolver that turns a name into an image or a file for the shell to draw, and
 * the cache that runs a resolve function on a thread pool and passes pixmaps to callbacks. The
 * resolver tests compare the fake providers' log of questions with exact expectations, so the
 * order and number of probes matter as much as the icon found. Cache results reach the interface
 * thread as posted events, so a test waits for the pool first and calls sendPostedEvents after
 * that, before it looks at what the callbacks got. The last test goes through the process-wide
 * entry point with the global pool.
 */
#include "gui/utils.h"

#include "support/temp_dir.h"
#include "utils/app_names.h"
#include "windows/fixture_icon_platform.h"
#include "windows/icon_lookup.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

namespace lumivane {
namespace {

using detail::AppIconCache;
using detail::AppIconResolver;
using detail::IconCandidate;

QImage solid(int size, QColor color = Qt::red) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Answers theme names from a set, any image file and every question to the shell; records
// each question in order with the thread it was asked on.
class FakeIcons : public detail::IconImages, public detail::ShellIcons {
public:
    // Names match exactly, case included. This set is read without the lock, so change it only
    // while no worker is resolving.
    std::set<QString> theme;

    // The question is recorded before the lookup, so misses show up in the log as well; a null
    // image is the answer for a miss.
    QImage theme_image(const QString& name, int size) const override {
        record("theme:" + name);
        return theme.count(name) ? solid(size) : QImage();
    }
    // Never opens the path and succeeds for anything. A test that expects a missing file to be
    // passed over therefore depends on the resolver checking that the file exists before it asks.
    QImage file_image(const QString& path, int size) const override {
        record("file:" + path);
        return solid(size, Qt::green);
    }
    // Makes a pixmap, which belongs on the interface thread, unlike the images above. The log
    // entries of both shell questions begin with "shell", which the worker test uses to tell them
    // from file reads.
    QPixmap file_icon(const QString& path, int size) const override {
        record("shell:" + path);
        return QPixmap::fromImage(solid(size, Qt::blue));
    }
    QPixmap desktop_icon(int size) const override {
        record("shell-desktop");
        return QPixmap::fromImage(solid(size));
    }
    // Returns a copy made under the lock, so the caller can walk it while workers go on recording.
    std::vector<QString> asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // The argument is a log size taken earlier. The log only grows, so that size is never past the
    // end; with 4 entries before and 6 now, the last 2 are returned.
    std::vector<QString> asked_since(std::size_t count) const {
        std::lock_guard lock(m_mutex);
        return {m_asked.begin() + static_cast<long>(count), m_asked.end()};
    }
    // The thread of every question, in order.
    std::vector<QThread*> threads() const {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    // Both lists grow under one lock, so entry i of one always belongs to entry i of the other.
    // The provider methods are const, which is why the mutex and the lists are mutable.
    void record(const QString& what) const {
        std::lock_guard lock(m_mutex);
        m_asked.push_back(what);
        m_threads.push_back(QThread::currentThread());
    }
    mutable std::mutex m_mutex;
    mutable std::vector<QString> m_asked;
    mutable std::vector<QThread*> m_threads;
};

// All entries get the same display name, so a case can depend only on the id and the icon.
DesktopIndex index_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
    DesktopIndex index;
    for (const auto& [id, icon] : entries) {
        index.add(id, DesktopEntry{"Name", icon});
    }
    return index;
}

// The prefix keeps an image path apart from a theme name with the same text, so the expected lists
// can be plain strings.
std::vector<QString> names_of(const std::vector<IconCandidate>& candidates) {
    std::vector<QString> names;
    for (const auto& c : candidates) {
        names.push_back(c.is_file ? "file:" + c.name : c.name);
    }
    return names;
}

// The lists are compared whole, so order and repeats count. An icon from the desktop entry comes
// first, and the name as given, in lower case and with hyphens comes towards the end. A name
// already listed is not added again: for "Kitty" the entry gives "kitty", then "Kitty" is added,
// and the lower-case form is dropped as a repeat.
TEST(AppIconCandidates, OrderAndSafeNames) {
    const struct {
        const char* app;
        DesktopIndex index;
        std::vector<QString> expected;
    } cases[] = {
        {"Firefox",
         index_of({{"org.mozilla.firefox", "org.mozilla.firefox"}}),
         {"org.mozilla.firefox", "firefox", "Firefox"}},
        {"VS Code",
         {},
         {"vscode", "visual-studio-code", "com.visualstudio.code", "com.visualstudio.code.oss", "code-oss", "code",
          "VS Code", "vs code", "vs-code"}},
        // An exact id without an icon adds nothing and starts no search by parts.
        {"Foo", index_of({{"foo", ""}, {"org.foo", "foo-icon"}}), {"Foo", "foo"}},
        // By parts: the first id with an icon that starts, ends with or contains the name as a part.
        {"Bar", index_of({{"com.bar.x", ""}, {"bar.app", "bar-icon"}, {"x.bar", "other"}}), {"bar-icon", "Bar", "bar"}},
        {"Mid", index_of({{"io.mid.tool", "mid-icon"}}), {"mid-icon", "Mid", "mid"}},
        {"Kitty", index_of({{"kitty", "kitty"}}), {"kitty", "Kitty"}},
        {"Papers",
         index_of({{"papers", "org.gnome.Papers"}}),
         {"org.gnome.Papers", "document-viewer", "Papers", "papers"}},
        // A desktop entry may name its image by absolute path; other paths are not used.
        {"Gimp", index_of({{"gimp", "/opt/gimp/gimp.png"}}), {"file:/opt/gimp/gimp.png", "Gimp", "gimp"}},
        {"Evil", index_of({{"evil", "../../../etc/evil"}}), {"Evil", "evil"}},
        {"Sub", index_of({{"sub", "icons/sub.png"}}), {"Sub", "sub"}},
        {"Dot", index_of({{"dot", ".hidden"}}), {"Dot", "dot"}},
        // Names that come from a window's identifier are never paths.
        {"/Home/User/Secret.Png", {}, {}},
        {"..\\Evil", {}, {}},
        {".Hidden", {}, {}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        // The index is passed by address out of the table row, so a case with an empty index still
        // passes a real one, not a null pointer.
        EXPECT_EQ(names_of(detail::theme_candidates(QString::fromUtf8(c.app), &c.index)), c.expected) << c.app;
    }
}

class AppIconResolverTest : public ::testing::Test {
protected:
    // The logo path is always set, but the file exists only after make_logo, so one resolver can
    // be tried both ways. The index is captured by pointer and must outlive the resolver, as must
    // the fixture's providers.
    AppIconResolver linux_resolver(const DesktopIndex* index = nullptr) {
        AppIconResolver::Config config;
        config.logo_path = temp / "assets" / "lumivane_logo.png";
        if (index != nullptr) {
            config.desktop_index = [index]() -> const DesktopIndex& { return *index; };
        }
        config.images = &providers;
        return AppIconResolver(config);
    }
    AppIconResolver windows_resolver(WindowsIconLookup& lookup) {
        AppIconResolver::Config config;
        config.windows = true;
        config.windows_lookup = &lookup;
        config.images = &providers;
        return AppIconResolver(config);
    }
    // The content is no real picture. That is enough, because the fake image loader never reads
    // the file.
    void make_logo() { test::write_file(temp / "assets" / "lumivane_logo.png", "png"); }

    test::TempDir temp;
    FakeIcons providers;
};

TEST_F(AppIconResolverTest, OwnNamesGiveTheLogoWhenItExists) {
    const QString logo = QString::fromStdString((temp / "assets" / "lumivane_logo.png").string());
    const AppIconResolver resolver = linux_resolver();
    // Without the file the application's own name is treated like any other, and the theme is
    // asked for it as given.
    EXPECT_FALSE(resolver.resolve("Lumivane Dashboard", 24).found());
    EXPECT_EQ(providers.asked().front(), "theme:Lumivane Dashboard");

    make_logo();
    // The same resolver now finds the logo, so the file is looked for on each call and not once at
    // construction. Exactly one new question means that no theme name was tried first.
    for (const char* name : {"Lumivane Dashboard", "LUMIVANE", "lumivane-dashboard"}) {
        const auto before = providers.asked().size();
        EXPECT_TRUE(resolver.resolve(name, 24).found()) << name;
        EXPECT_EQ(providers.asked().size(), before + 1);
        EXPECT_EQ(providers.asked().back(), "file:" + logo);
    }
}

TEST_F(AppIconResolverTest, DesktopTriesOnlyTheDesktopThemeNames) {
    // This entry is a decoy: "theme:some-icon" must not turn up among the questions below.
    const DesktopIndex index = index_of({{"desktop", "some-icon"}});
    const AppIconResolver resolver = linux_resolver(&index);
    EXPECT_FALSE(resolver.resolve("Desktop", 24).found());
    const std::vector<QString> all = {"theme:user-desktop", "theme:desktop", "theme:preferences-desktop-wallpaper",
                                      "theme:preferences-desktop"};
    EXPECT_EQ(providers.asked(), all);

    // The search stops at the first hit. "user-desktop" misses, "desktop" is found, and
    // "preferences-desktop" is never asked for although the theme has it.
    providers.theme = {"desktop", "preferences-desktop"};
    const auto before = providers.asked().size();
    EXPECT_TRUE(resolver.resolve("desktop", 24).found());
    EXPECT_EQ(providers.asked_since(before), (std::vector<QString>{"theme:user-desktop", "theme:desktop"}));
}

TEST_F(AppIconResolverTest, ThemeProbesCandidatesWithTheirVariants) {
    const DesktopIndex index = index_of({{"org.mozilla.firefox", "org.mozilla.firefox"}});
    const AppIconResolver resolver = linux_resolver(&index);
    // Only the third candidate exists, so the log shows two misses and then the hit. The fake
    // draws at the size it is asked for, so the 32 x 32 result shows that the size was passed
    // through.
    providers.theme = {"Firefox"};
    const QImage image = resolver.resolve("Firefox", 32).image;
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(providers.asked(), (std::vector<QString>{"theme:org.mozilla.firefox", "theme:firefox", "theme:Firefox"}));

    // Each candidate as given, lower-cased and with hyphens for blanks.
    const AppIconResolver plain = linux_resolver();
    providers.theme = {"github-desktop"};
    const auto before = providers.asked().size();
    EXPECT_TRUE(plain.resolve("GitHub Desktop", 24).found());
    // One entry is the whole log for this call, because the first probe already hits.
    EXPECT_EQ(providers.asked_since(before), (std::vector<QString>{"theme:github-desktop"}));
}

TEST_F(AppIconResolverTest, DesktopEntryPathIsLoadedOnlyWhenItExists) {
    const std::string logo = (temp / "gimp.png").string();
    test::write_file(logo, "png");
    const DesktopIndex index = index_of({{"gimp", logo.c_str()}, {"gone", "/nowhere/gone.png"}});
    const AppIconResolver resolver = linux_resolver(&index);
    EXPECT_TRUE(resolver.resolve("Gimp", 24).found());
    EXPECT_EQ(providers.asked(), (std::vector<QString>{"file:" + QString::fromStdString(logo)}));
    // The fake would have drawn any path, so finding nothing shows that the absent file was
    // skipped. The last question shows that the search then went on through the theme names.
    EXPECT_FALSE(resolver.resolve("Gone", 24).found());
    EXPECT_EQ(providers.asked().back(), "theme:gone");
}

TEST_F(AppIconResolverTest, WindowsIconsComeFromTheFoundFile) {
    test::FixtureIconPlatform platform;
    test::set_up_fixture_machine(platform, temp.path());
    // In the raw string the doubled backslashes are JSON escapes, so the paths read back with
    // single ones. The file is written before the lookup is made, so it is there whenever the
    // lookup reads it.
    test::write_file(temp / "lumivane" / "exe_paths.json",
                     R"({"Notes": "C:\\Program Files\\WindowsApps\\Contoso.Notes_1.0_x64\\Notes.exe",
                         "Bare": "C:\\Program Files\\WindowsApps\\Bare.App_3.0\\Bare.exe"})");
    WindowsIconLookup lookup(platform);
    const AppIconResolver resolver = windows_resolver(lookup);

    const QString notes = "C:\\Program Files\\WindowsApps\\Contoso.Notes_1.0_x64\\";
    using Kind = detail::FoundIcon::Kind;
    const struct {
        const char* app;
        Kind kind;
        QString file; // the image file read, or the file the shell is to draw
    } cases[] = {
        {"PowerShell", Kind::ShellFile, "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        {"Notes", Kind::Image, notes + "Square44x44Logo.scale-200.png"},
        {"Bare", Kind::ShellFile, "C:\\Program Files\\WindowsApps\\Bare.App_3.0\\Bare.exe"},
        {"Zoom", Kind::ShellFile,
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Zoom\\Zoom Workplace.lnk"},
        {"Desktop", Kind::ShellDesktop, ""},
        {"Nothing Here", Kind::None, ""},
    };
    for (const auto& c : cases) {
        const auto before = providers.asked().size();
        const detail::FoundIcon found = resolver.resolve(c.app, 24);
        EXPECT_EQ(found.kind, c.kind) << c.app;
        // Only an image file is read here; the shell is left to the user-interface thread.
        if (c.kind == Kind::Image) {
            EXPECT_EQ(providers.asked_since(before), std::vector<QString>{"file:" + c.file}) << c.app;
            EXPECT_FALSE(found.image.isNull()) << c.app;
        } else {
            EXPECT_EQ(providers.asked().size(), before) << c.app;
            EXPECT_EQ(found.path, c.file) << c.app;
        }
    }
}

// Workers only read files into images; the pixmaps, and the shell's icons, are made on the
// user-interface thread when the result arrives.
TEST_F(AppIconResolverTest, WorkersHandBackImagesAndTheShellIsAskedOnTheInterfaceThread) {
    test::FixtureIconPlatform platform;
    test::set_up_fixture_machine(platform, temp.path());
    test::write_file(temp / "lumivane" / "exe_paths.json",
                     R"({"Notes": "C:\\Program Files\\WindowsApps\\Contoso.Notes_1.0_x64\\Notes.exe"})");
    WindowsIconLookup lookup(platform);
    const AppIconResolver resolver = windows_resolver(lookup);
    QThreadPool pool;
    std::mutex mutex;
    std::map<QString, detail::FoundIcon::Kind> handed_back;
    // This function runs on the pool's threads, so the map is guarded; the lock is taken after the
    // resolve and does not cover the file reading.
    AppIconCache cache(
        [&](const QString& app, int size) {
            detail::FoundIcon found = resolver.resolve(app, size);
            std::lock_guard lock(mutex);
            handed_back[app] = found.kind;
            return found;
        },
        &pool, &providers);

    QThread* const ui = QCoreApplication::instance()->thread();
    for (const char* app : {"PowerShell", "Desktop", "Notes"}) {
        SCOPED_TRACE(app);
        QPixmap got;
        QThread* called_on = nullptr;
        cache.get(app, 24, [&](const QPixmap& p) {
            got = p;
            called_on = QThread::currentThread();
        });
        const auto before = providers.asked().size();
        pool.waitForDone();
        const auto on_worker = providers.asked().size() - before;
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(got.isNull());
        EXPECT_EQ(called_on, ui);
        const auto asked = providers.asked();
        const auto threads = providers.threads();
        for (std::size_t i = before; i < asked.size(); ++i) {
            SCOPED_TRACE(asked[i].toStdString());
            // Covers both "shell:" with a path and "shell-desktop".
            const bool shell = asked[i].startsWith("shell");
            EXPECT_EQ(threads[i] == ui, shell); // files are read on the worker, the shell asked here
            EXPECT_EQ(i < before + on_worker, !shell);
        }
    }
    using Kind = detail::FoundIcon::Kind;
    EXPECT_EQ(handed_back,
              (std::map<QString, Kind>{
                  {"PowerShell", Kind::ShellFile}, {"Desktop", Kind::ShellDesktop}, {"Notes", Kind::Image}}));
    // One question for each application: a shell file, the shell's desktop icon and one image
    // file. A fourth would mean that something was looked up twice or in a second place.
    EXPECT_EQ(providers.asked().size(), 3u);
}

// The cache over a resolve function whose answers the test sets; it counts calls per key.
class AppIconCacheTest : public ::testing::Test {
protected:
    // The name picks the answer: "Broken" throws, a name starting with "Missing" gives a null
    // image, and others give a plain square. No providers are passed, since no answer here needs
    // the shell.
    AppIconCacheTest()
        : cache(
              [this](const QString& app, int size) {
                  {
                      std::lock_guard lock(mutex);
                      // Counted before the answer is chosen, so a call that throws is counted too.
                      ++calls[AppIconCache::cache_key(app, size)];
                      threads.push_back(QThread::currentThread());
                  }
                  if (app == "Broken") {
                      throw std::runtime_error("unreadable");
                  }
                  return detail::FoundIcon::of_image(app.startsWith("Missing") ? QImage() : solid(size));
              },
              &pool) {}

    // Lets the workers finish, then delivers what they posted to the user-interface thread.
    void deliver() {
        pool.waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    // A key that was never resolved reads as 0, because the map adds it on access.
    int calls_for(const QString& key) {
        std::lock_guard lock(mutex);
        return calls[key];
    }

    std::mutex mutex;
    std::map<QString, int> calls;
    // Tests read this without the lock, so they do it only when no worker is running.
    std::vector<QThread*> threads;
    QThreadPool pool;
    // Must stay the last member: its resolve function uses the mutex, the counters and the pool,
    // which are then built before it and destroyed after it.
    AppIconCache cache;
};

TEST_F(AppIconCacheTest, OneTaskPerKeyAndCallbacksInRequestOrder) {
    std::vector<std::pair<int, QPixmap>> got;
    std::vector<QThread*> callback_threads;
    for (int row = 0; row < 3; ++row) {
        // No events are handled inside this loop, so the key is still waiting for delivery on the
        // second and third pass, even if the worker has already finished. That is why the three
        // requests share one task.
        const QPixmap now = cache.get("Firefox", 28, [&, row](const QPixmap& p) {
            got.emplace_back(row, p);
            callback_threads.push_back(QThread::currentThread());
        });
        EXPECT_TRUE(now.isNull());
    }
    EXPECT_TRUE(got.empty()); // never inside the request
    deliver();
    ASSERT_EQ(got.size(), 3u);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(got[static_cast<std::size_t>(row)].first, row);
        // Equal cache keys mean that all three callbacks got the same pixmap, not three
        // conversions of one image.
        EXPECT_EQ(got[static_cast<std::size_t>(row)].second.cacheKey(), got[0].second.cacheKey());
        EXPECT_EQ(callback_threads[static_cast<std::size_t>(row)], QCoreApplication::instance()->thread());
    }
    EXPECT_FALSE(got[0].second.isNull());
    EXPECT_EQ(calls_for("Firefox_28"), 1);
    EXPECT_NE(threads.front(), QCoreApplication::instance()->thread());

    // Found: answered at once, the callback is never called.
    bool called = false;
    EXPECT_EQ(cache.get("Firefox", 28, [&](const QPixmap&) { called = true; }).cacheKey(), got[0].second.cacheKey());
    // A callback posted by mistake would run only here, so the check after it would prove nothing
    // without this step.
    deliver();
    EXPECT_FALSE(called);

    // Another size is another key.
    cache.get("Firefox", 32, [](const QPixmap&) {});
    deliver();
    EXPECT_EQ(calls_for("Firefox_32"), 1);
    EXPECT_EQ(calls_for("Firefox_28"), 1);
}

// The first request gets its callback with a null pixmap, and the miss is then remembered. A null
// return alone cannot tell a pending icon from a known miss: only the pending one calls back
// later.
TEST_F(AppIconCacheTest, KnownMissNeverCallsBack) {
    int first = 0;
    cache.get("Missing App", 24, [&](const QPixmap& p) {
        EXPECT_TRUE(p.isNull());
        ++first;
    });
    deliver();
    EXPECT_EQ(first, 1);

    bool called = false;
    EXPECT_TRUE(cache.get("Missing App", 24, [&](const QPixmap&) { called = true; }).isNull());
    EXPECT_TRUE(cache.get("Missing App", 24).isNull());
    deliver();
    EXPECT_FALSE(called);
    EXPECT_EQ(calls_for("Missing App_24"), 1);
}

TEST_F(AppIconCacheTest, ErrorLearnsNothingAndFailingCallbackSparesTheNext) {
    std::vector<bool> nulls;
    // Both requests wait on the same key and callbacks run in request order, so this one throws
    // before the next is reached. The next must still run, and it gets a null pixmap because the
    // resolve itself failed.
    cache.get("Broken", 24, [&](const QPixmap&) { throw std::runtime_error("receiver failed"); });
    cache.get("Broken", 24, [&](const QPixmap& p) { nulls.push_back(p.isNull()); });
    deliver();
    EXPECT_EQ(nulls, std::vector<bool>{true});
    EXPECT_EQ(calls_for("Broken_24"), 1);

    // Not remembered as a miss: the next request resolves again.
    cache.get("Broken", 24, [&](const QPixmap& p) { nulls.push_back(p.isNull()); });
    deliver();
    EXPECT_EQ(nulls.size(), 2u);
    EXPECT_EQ(calls_for("Broken_24"), 2);
}

TEST_F(AppIconCacheTest, SynchronousRequestsResolveOnTheCallingThreadAndFillTheCache) {
    const QPixmap now = cache.get("Slack", 38);
    ASSERT_FALSE(now.isNull());
    // The result is there on return, with no delivery step, and the resolve function ran on this
    // very thread.
    EXPECT_EQ(threads.back(), QThread::currentThread());
    EXPECT_EQ(cache.get("Slack", 38).cacheKey(), now.cacheKey());
    EXPECT_TRUE(cache.get("Missing Too", 38).isNull());
    EXPECT_TRUE(cache.get("Missing Too", 38).isNull());
    EXPECT_EQ(calls_for("Slack_38"), 1);
    EXPECT_EQ(calls_for("Missing Too_38"), 1);
    // The key is the name, an underscore and the size, with blanks kept, so a padded name is a
    // separate entry.
    EXPECT_EQ(AppIconCache::cache_key(" Firefox ", 32), " Firefox _32");
}

TEST(AppIconGuard, DroppedWhenTheReceiverIsGone) {
    int calls = 0;
    auto* receiver = new QObject;
    const IconCallback guarded = detail::guarded_callback(receiver, [&](const QPixmap&) { ++calls; });
    guarded(QPixmap());
    delete receiver;
    guarded(QPixmap());
    EXPECT_EQ(calls, 1);
    // With neither receiver nor callback the result tests false, so a caller can still see that
    // there is nothing to call.
    EXPECT_FALSE(detail::guarded_callback(nullptr, {}));
}

TEST(AppIconProcess, ListRequestCallsBackOnceThenAnswersFromTheCache) {
    test::TempDir temp;
    test::ScopedEnv data("XDG_DATA_HOME", temp.path().c_str());
    int calls = 0;
    // The cache behind this function outlives a single request, so the name has to be one that no
    // other test in this program asks for. Otherwise the first request could be answered at once
    // and the count would stay 0.
    get_app_icon("No Such Application 1234", 24, [&](const QPixmap&) { ++calls; });
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 1);
    get_app_icon("No Such Application 1234", 24, [&](const QPixmap&) { ++calls; });
    // Waiting and delivering again gives a stray second callback the chance to run before the
    // count is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace lumivane

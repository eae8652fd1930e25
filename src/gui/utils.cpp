/*
 * Turns an application's display name and a pixel size into an icon, cached under one key per
 * pair. A request with a callback that misses the caches is served by an AsyncIconTask: its worker
 * runs AppIconResolver::resolve and posts the FoundIcon to on_icon_loaded, which makes the pixmap,
 * stores the outcome and answers the waiting callbacks. A request without a callback takes the
 * same steps in place through resolve_sync. The four containers of AppIconCache share one mutex,
 * which is not held during lookups, drawing or callbacks.
 */
#include "gui/utils.h"

#include "gui/icon_theme.h"
#include "utils/app_names.h"
#include "utils/paths.h"
#include "utils/unicode.h"
#include "windows/icon_lookup.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <memory>
#include <utility>

namespace lumivane {

namespace {

struct ThemeNames {
    const char* app_name;
    // An initializer_list only points at its array, which here lives as long as the static table
    // built from braces. A row copied from a temporary ThemeNames would be left dangling.
    std::initializer_list<const char*> theme_names;
};

// Icon theme names tried first, by exact display name.
const ThemeNames ICON_THEME_MAP[] = {
    {"VS Code",
     {"vscode", "visual-studio-code", "com.visualstudio.code", "com.visualstudio.code.oss", "code-oss", "code"}},
    {"Obsidian", {"md.obsidian.Obsidian", "obsidian", "md.obsidian"}},
    {"Md.Obsidian", {"md.obsidian.Obsidian", "obsidian", "md.obsidian"}},
    {"Document Viewer", {"org.gnome.Papers", "document-viewer", "org.gnome.Papers.desktop", "evince"}},
    {"Org.Gnome.Papers", {"org.gnome.Papers", "document-viewer"}},
    {"Papers", {"org.gnome.Papers", "document-viewer"}},
    {"Chrome", {"google-chrome", "chromium"}},
    {"Chromium", {"chromium"}},
    {"Brave", {"brave-browser"}},
    {"Firefox", {"firefox"}},
    {"Spotify", {"spotify"}},
    {"Discord", {"discord"}},
    {"Slack", {"slack"}},
    {"Telegram", {"telegram-desktop", "telegram"}},
    {"Files", {"org.gnome.Nautilus", "system-file-manager"}},
    {"Console", {"org.gnome.Console", "utilities-terminal"}},
    {"Settings", {"org.gnome.Settings", "preferences-system"}},
    {"Kitty", {"kitty"}},
    {"Terminal", {"org.gnome.Console", "utilities-terminal", "gnome-terminal"}},
    {"GitHub Desktop", {"github-desktop"}},
    {"Cursor", {"co.anysphere.cursor", "cursor"}},
};

constexpr const char* OWN_NAMES[] = {"lumivane", "lumivane dashboard", "lumivane-dashboard"};
constexpr const char* DESKTOP_THEME_NAMES[] = {"user-desktop", "desktop", "preferences-desktop-wallpaper",
                                               "preferences-desktop"};

QString lower(const QString& text) {
    return QString::fromStdString(unicode::to_lower(text.toStdString()));
}

QString blanks_to_hyphens(QString text) {
    return text.replace(QLatin1Char(' '), QLatin1Char('-'));
}

void add_unique(std::vector<QString>& list, const QString& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

bool has_candidate(const std::vector<detail::IconCandidate>& list, const QString& name) {
    return std::any_of(list.begin(), list.end(), [&](const detail::IconCandidate& c) { return c.name == name; });
}

// The icon of the desktop entry that matches the name, when it has one.
QString desktop_entry_icon(const DesktopIndex& index, const QString& app_name) {
    const std::string query = unicode::to_lower(unicode::trim(app_name.toStdString()));
    if (query.empty()) {
        return {};
    }
    // An exact id decides, even one without an icon.
    if (const DesktopEntry* entry = index.find(query)) {
        return QString::fromStdString(entry->icon);
    }
    // The dots tie a match to whole segments: "papers" fits "org.gnome.papers" but not
    // "newspapers". These two tests also serve a query that has dots itself, such as
    // "gnome.papers", which the segment loop can't match.
    const std::string prefix = query + ".";
    const std::string suffix = "." + query;
    for (const auto& [id, entry] : index.entries()) {
        if (entry.icon.empty()) {
            continue;
        }
        bool match = id.rfind(prefix, 0) == 0 ||
                     (id.size() >= suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0);
        // Compares the dot-separated segments with the query. For id "org.gnome.papers" and query
        // "gnome", start 0 and end 3 give "org", then start 4 and end 9 give a match. At the last
        // segment find returns npos, which is capped to the size, so start becomes size + 1 and
        // the loop ends.
        for (std::size_t start = 0; !match && start <= id.size();) {
            const std::size_t end = std::min(id.find('.', start), id.size());
            match = id.compare(start, end - start, query) == 0;
            start = end + 1;
        }
        if (match) {
            return QString::fromStdString(entry.icon);
        }
    }
    return {};
}

QPixmap pixmap_of(const QIcon& icon, int size) {
    return icon.isNull() ? QPixmap() : icon.pixmap(size, size);
}

// The icon theme's files and image files, by the toolkit's settings copied at construction:
// only files and images, so safe on the workers.
class ThemeIconImages final : public detail::IconImages {
public:
    explicit ThemeIconImages(IconThemeSettings settings) : m_theme(std::move(settings)) {}

    QImage theme_image(const QString& name, int size) const override { return m_theme.image(name, size); }
    QImage file_image(const QString& path, int size) const override {
        return load_icon_image(path, size, m_theme.settings().device_pixel_ratio);
    }

private:
    IconTheme m_theme;
};

// QFileIconProvider, on the user-interface thread.
class QtShellIcons final : public detail::ShellIcons {
public:
    QPixmap file_icon(const QString& path, int size) const override {
        const QFileIconProvider provider;
        return pixmap_of(provider.icon(QFileInfo(path)), size);
    }
    QPixmap desktop_icon(int size) const override {
        const QFileIconProvider provider;
        return pixmap_of(provider.icon(QAbstractFileIconProvider::Desktop), size);
    }
};

// One lookup on a pool thread. It holds its own copies of the resolve function, name and size. The
// receiver is a bare pointer and must outlive run(); the cache's destructor ensures that by
// waiting for the pool.
class AsyncIconTask final : public QRunnable {
public:
    using Deliver = std::function<void(bool, detail::FoundIcon)>;

    AsyncIconTask(detail::AppIconCache::Resolve resolve, QObject* receiver, Deliver deliver, QString app_name, int size)
        : m_resolve(std::move(resolve)), m_receiver(receiver), m_deliver(std::move(deliver)),
          m_app_name(std::move(app_name)), m_size(size) {}

    // Posts a result even after an exception, because on_icon_loaded has to clear the key from
    // m_resolving and answer the waiting callbacks. Without that post the key would stay marked
    // and later callbacks would wait for good.
    void run() override {
        bool ok = true;
        detail::FoundIcon found;
        try {
            found = m_resolve(m_app_name, m_size);
        } catch (...) {
            ok = false; // nothing learnt: a later request tries again
            found = detail::FoundIcon();
        }
        // Queued to the receiver's (the user-interface) thread; only there are pixmaps made and
        // callbacks run.
        QMetaObject::invokeMethod(
            m_receiver, [deliver = m_deliver, ok, found]() { deliver(ok, found); }, Qt::QueuedConnection);
    }

private:
    detail::AppIconCache::Resolve m_resolve;
    QObject* m_receiver;
    Deliver m_deliver;
    QString m_app_name;
    int m_size;
};

// Returns the one cache, building it when there is none or the last was deleted with the
// application object. The check takes no lock, so two threads must not make the first call
// together.
detail::AppIconCache& process_cache() {
    // Owned by the application object, so it goes when the application does. Made on the
    // user-interface thread, which is where the toolkit's icon settings are read.
    static QPointer<detail::AppIconCache> cache;
    if (cache.isNull()) {
        static const QtShellIcons shell;
        auto images = std::make_shared<const ThemeIconImages>(IconThemeSettings::from_toolkit());
        detail::AppIconResolver::Config config;
        config.windows = icons_come_from_files();
        config.logo_path = get_asset_path("lumivane_logo.png");
        config.desktop_index = []() -> const DesktopIndex& { return get_linux_desktop_index(); };
        config.windows_lookup = &default_windows_icon_lookup();
        config.images = images.get();
        auto resolver = std::make_shared<const detail::AppIconResolver>(config);
        // The lambda captures images although it doesn't use it: config.images is a bare pointer,
        // so the shared pointer must live as long as the resolver. Tasks copy the lambda and so
        // keep both alive too.
        cache = new detail::AppIconCache(
            [images, resolver](const QString& app_name, int size) { return resolver->resolve(app_name, size); },
            QThreadPool::globalInstance(), &shell, QCoreApplication::instance());
    }
    return *cache;
}

} // namespace

QPixmap get_app_icon(const QString& app_name, int size, IconCallback on_loaded) {
    return process_cache().get(app_name, size, std::move(on_loaded));
}

QPixmap resolve_app_icon_sync(const QString& app_name, int size) {
    return process_cache().resolve_sync(app_name, size);
}

detail::AppIconCache& get_signals() {
    return process_cache();
}

QPixmap get_app_icon(const QString& app_name, int size, QObject* receiver, IconCallback on_loaded) {
    return get_app_icon(app_name, size, detail::guarded_callback(receiver, std::move(on_loaded)));
}

namespace detail {

// Wraps the callback with a weak pointer tested at each call. A null receiver counts as gone, so
// its callback never runs.
IconCallback guarded_callback(QObject* receiver, IconCallback callback) {
    // Wrapping an empty function would give a non-empty one; AppIconCache::get would then queue it
    // instead of resolving at once.
    if (!callback) {
        return {};
    }
    return [guard = QPointer<QObject>(receiver), callback = std::move(callback)](const QPixmap& pixmap) {
        if (!guard.isNull()) {
            callback(pixmap);
        }
    };
}

// A null image leaves the kind at None, so callers can pass on a failed load unchecked and it
// counts as no icon.
FoundIcon FoundIcon::of_image(QImage image) {
    FoundIcon found;
    if (!image.isNull()) {
        found.kind = Kind::Image;
        found.image = std::move(image);
    }
    return found;
}

FoundIcon FoundIcon::of_shell_file(QString path) {
    FoundIcon found;
    found.kind = Kind::ShellFile;
    found.path = std::move(path);
    return found;
}

FoundIcon FoundIcon::of_shell_desktop() {
    FoundIcon found;
    found.kind = Kind::ShellDesktop;
    return found;
}


bool is_plain_icon_name(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.startsWith(QLatin1Char('.'));
}

// Lists the desktop entry's icon first, then the mapped names, then spellings of the display name.
// With no index, "Document Viewer" gives its four mapped names, then "Document Viewer" and
// "document viewer"; "document-viewer" is already in the list and is skipped.
std::vector<IconCandidate> theme_candidates(const QString& app_name, const DesktopIndex* index) {
    std::vector<IconCandidate> candidates;
    const std::string exact = app_name.toStdString();
    for (const auto& entry : ICON_THEME_MAP) {
        if (exact == entry.app_name) {
            for (const char* name : entry.theme_names) {
                candidates.push_back({QString::fromLatin1(name), false});
            }
            break;
        }
    }
    if (index != nullptr) {
        const QString icon = desktop_entry_icon(*index, app_name);
        // Icon values are theme names; an absolute path names the image itself. Anything
        // else with a separator could reach outside the theme, so it is not used.
        const bool is_file = icon.startsWith(QLatin1Char('/'));
        // An icon that the map already listed keeps its place there; a new one goes to the front,
        // ahead of the mapped names.
        if (!icon.isEmpty() && (is_file || is_plain_icon_name(icon)) && !has_candidate(candidates, icon)) {
            candidates.insert(candidates.begin(), IconCandidate{icon, is_file});
        }
    }
    const QString lowered = lower(app_name);
    for (const QString& name : {app_name, lowered, blanks_to_hyphens(lowered)}) {
        if (is_plain_icon_name(name) && !has_candidate(candidates, name)) {
            candidates.push_back({name, false});
        }
    }
    return candidates;
}

FoundIcon AppIconResolver::resolve(const QString& app_name, int size) const {
    const QString lowered = lower(app_name);
    if (std::any_of(std::begin(OWN_NAMES), std::end(OWN_NAMES),
                    [&](const char* n) { return lowered == QLatin1String(n); })) {
        QImage logo;
        try {
            logo = own_logo(size);
        } catch (const std::exception&) {
            logo = QImage();
        }
        if (!logo.isNull()) {
            return FoundIcon::of_image(std::move(logo));
        }
    }
    if (lowered == QLatin1String("desktop")) {
        return desktop_icon(size);
    }
    return m_config.windows ? windows_icon(app_name, size) : FoundIcon::of_image(theme_icon(app_name, size));
}

QImage AppIconResolver::own_logo(int size) const {
    std::error_code ec;
    if (m_config.logo_path.empty() || !std::filesystem::exists(m_config.logo_path, ec)) {
        return {};
    }
    const std::u8string path = m_config.logo_path.u8string();
    return m_config.images->file_image(
        QString::fromUtf8(reinterpret_cast<const char*>(path.data()), static_cast<qsizetype>(path.size())), size);
}

FoundIcon AppIconResolver::desktop_icon(int size) const {
    if (m_config.windows) {
        return FoundIcon::of_shell_desktop();
    }
    for (const char* name : DESKTOP_THEME_NAMES) {
        QImage image = m_config.images->theme_image(QString::fromLatin1(name), size);
        if (!image.isNull()) {
            return FoundIcon::of_image(std::move(image));
        }
    }
    return {};
}

// Tries the package logo, then the found path itself if it is a picture, and otherwise leaves the
// file to the shell.
FoundIcon AppIconResolver::windows_icon(const QString& app_name, int size) const {
    if (m_config.windows_lookup == nullptr) {
        return {};
    }
    // An exception from this call leaves resolve and nothing is recorded, whereas a standard
    // exception in the block below becomes an empty result, which the cache stores as a miss.
    const auto found = m_config.windows_lookup->find_exe_path(app_name.toStdString());
    if (!found) {
        return {};
    }
    try {
        const QString path = QString::fromStdString(*found);
        if (const auto logo = m_config.windows_lookup->find_uwp_png_icon(*found)) {
            if (m_config.windows_lookup->platform().exists(*logo)) {
                QImage image = m_config.images->file_image(QString::fromStdString(*logo), size);
                if (!image.isNull()) {
                    return FoundIcon::of_image(std::move(image));
                }
            }
        }
        // Lowered for the comparison only, so "Tool.PNG" counts as a picture; the load uses the
        // path as found.
        const QString suffix = lower(path);
        if (suffix.endsWith(QLatin1String(".png")) || suffix.endsWith(QLatin1String(".jpg")) ||
            suffix.endsWith(QLatin1String(".jpeg"))) {
            return FoundIcon::of_image(m_config.images->file_image(path, size));
        }
        // Drawn by the shell, on the user-interface thread.
        return FoundIcon::of_shell_file(path);
    } catch (const std::exception&) {
        return {}; // nothing was found before the error
    }
}

// Returns the first candidate that yields an image. Each theme candidate is tried in up to three
// spellings: "Document Viewer" as it is, then "document viewer", then "Document-Viewer".
QImage AppIconResolver::theme_icon(const QString& app_name, int size) const {
    const DesktopIndex* index = nullptr;
    try {
        if (m_config.desktop_index) {
            index = &m_config.desktop_index();
        }
    } catch (const std::exception&) {
        index = nullptr;
    }
    for (const IconCandidate& candidate : theme_candidates(app_name, index)) {
        if (candidate.is_file) {
            if (QFileInfo(candidate.name).isFile()) {
                QImage image = m_config.images->file_image(candidate.name, size);
                if (!image.isNull()) {
                    return image;
                }
            }
            continue;
        }
        std::vector<QString> names;
        add_unique(names, candidate.name);
        add_unique(names, lower(candidate.name));
        add_unique(names, blanks_to_hyphens(candidate.name));
        for (const QString& name : names) {
            QImage image = m_config.images->theme_image(name, size);
            if (!image.isNull()) {
                return image;
            }
        }
    }
    return {};
}

// Neither the shell nor the pool is owned. The shell must outlive the cache, while a deleted pool
// is noticed through the QPointer.
AppIconCache::AppIconCache(Resolve resolve, QThreadPool* pool, const ShellIcons* shell, QObject* parent)
    : QObject(parent), m_resolve(std::move(resolve)), m_shell(shell), m_pool(pool) {}

// Waits for every task in the pool, including any that others queued there, and does it in the
// body, while the members are still alive.
AppIconCache::~AppIconCache() {
    // Workers post back to this object; none may be left running.
    if (!m_pool.isNull()) {
        m_pool->waitForDone();
    }
}

// The size is part of the key: "Files" at 24 gives "Files_24". A number holds no underscore, so
// the last one splits name from size and two pairs can't share a key.
QString AppIconCache::cache_key(const QString& app_name, int size) {
    return app_name + QLatin1Char('_') + QString::number(size);
}

QPixmap AppIconCache::get(const QString& app_name, int size, IconCallback on_loaded) {
    // Taken before the lock, because resolve_sync locks the same non-recursive mutex.
    if (!on_loaded) {
        return resolve_sync(app_name, size);
    }
    const QString key = cache_key(app_name, size);
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_icons.constFind(key); it != m_icons.constEnd()) {
            return *it;
        }
        // Tested after m_icons, here and in resolve_sync, so a stored icon wins over a miss that
        // another lookup recorded for the key.
        if (m_missing.contains(key)) {
            return {};
        }
        // Queued whether or not a task runs already: a second request for "Files_24" just joins
        // the list and is answered by the first one's task.
        m_pending[key].push_back(std::move(on_loaded));
        // Tested and marked together, so one key never has two tasks.
        if (m_resolving.contains(key)) {
            return {};
        }
        m_resolving.insert(key);
    }
    auto* task = new AsyncIconTask(
        m_resolve, this, [this, key, size](bool ok, const FoundIcon& found) { on_icon_loaded(key, size, ok, found); },
        app_name, size);
    // The pool deletes the task after run(), so it must not be touched once started.
    task->setAutoDelete(true);
    if (m_pool.isNull()) {
        // The application is closing: nothing will deliver, so nobody waits.
        delete task;
        std::lock_guard lock(m_mutex);
        m_resolving.remove(key);
        m_pending.remove(key);
        return {};
    }
    m_pool->start(task);
    return {};
}

QPixmap AppIconCache::resolve_sync(const QString& app_name, int size) {
    const QString key = cache_key(app_name, size);
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_icons.constFind(key); it != m_icons.constEnd()) {
            return *it;
        }
        if (m_missing.contains(key)) {
            return {};
        }
    }
    QPixmap pixmap;
    // Runs without the lock, as the lookup can read the disk and other requests shouldn't wait for
    // it. An exception records nothing, so the next request tries again.
    try {
        pixmap = to_pixmap(m_resolve(app_name, size), size);
    } catch (...) {
        return {};
    }
    std::lock_guard lock(m_mutex);
    // Looked up again because the lock was open during the lookup; an icon stored meanwhile is
    // kept and returned in place of this one.
    if (const auto it = m_icons.constFind(key); it != m_icons.constEnd()) {
        return *it;
    }
    if (pixmap.isNull()) {
        m_missing.insert(key);
        return {};
    }
    return *m_icons.insert(key, pixmap);
}

QPixmap AppIconCache::to_pixmap(const FoundIcon& found, int size) const {
    switch (found.kind) {
    case FoundIcon::Kind::Image:
        return QPixmap::fromImage(found.image);
    case FoundIcon::Kind::ShellFile:
        return m_shell != nullptr ? m_shell->file_icon(found.path, size) : QPixmap();
    case FoundIcon::Kind::ShellDesktop:
        return m_shell != nullptr ? m_shell->desktop_icon(size) : QPixmap();
    case FoundIcon::Kind::None:
        break;
    }
    return {};
}

// Finishes one task: draw, store, then answer. With ok false and no icon cached, nothing is stored
// and the callbacks get a null pixmap.
void AppIconCache::on_icon_loaded(const QString& key, int size, bool ok, const FoundIcon& found) {
    QPixmap pixmap;
    bool cached = false;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_icons.constFind(key); it != m_icons.constEnd()) {
            pixmap = *it; // a synchronous request got there first
            cached = true;
        }
    }
    if (ok && !cached) {
        // Drawn with the lock open. A failure here counts like a failed lookup and isn't recorded
        // as a miss.
        try {
            pixmap = to_pixmap(found, size);
        } catch (...) {
            ok = false;
        }
    }
    std::vector<IconCallback> callbacks;
    {
        std::lock_guard lock(m_mutex);
        if (ok && !cached) {
            // Stored before any callback runs, so a request made from a callback finds it.
            if (const auto it = m_icons.constFind(key); it != m_icons.constEnd()) {
                pixmap = *it;
            } else if (!pixmap.isNull()) {
                m_icons.insert(key, pixmap);
            } else {
                m_missing.insert(key);
            }
        }
        // Both are cleared under one lock: a request that comes later either finds the stored
        // answer or starts a fresh task, and none can join a list that nobody will take.
        m_resolving.remove(key);
        callbacks = m_pending.take(key);
    }
    // Called with the lock open, so a callback may call get again; with it held that would
    // deadlock on the mutex.
    for (const auto& callback : callbacks) {
        try {
            callback(pixmap);
        } catch (...) {
            // One failing receiver does not keep the others from their icon.
        }
    }
}

} // namespace detail
} // namespace lumivane

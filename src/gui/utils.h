#pragma once

// Application icons for every list and card of the dashboard, by display name and pixel size.
// Found icons and misses stay cached for the life of the process. Lists ask with a callback:
// the icon is then resolved on a worker thread and the callback runs later on the
// user-interface thread, so a page never waits for the disk.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QThreadPool;

namespace lumivane {

class DesktopIndex;
class WindowsIconLookup;

// Receives the icon, or a null pixmap when none was found.
using IconCallback = std::function<void(const QPixmap&)>;

// The icon from the cache, or a null pixmap. Without a callback an unresolved icon is resolved
// at once on the calling thread. With one, an unresolved icon gives a null pixmap now and the
// callback is called exactly once later on the user-interface thread; a found icon or a known
// miss answers at once and the callback is never called. A callback can arrive after the
// caller's widget shows another application: check before using the pixmap.
QPixmap get_app_icon(const QString& app_name, int size = 24, IconCallback on_loaded = {});

// The same, but the callback is dropped when `receiver` is gone by the time the icon arrives.
QPixmap get_app_icon(const QString& app_name, int size, QObject* receiver, IconCallback on_loaded);

namespace detail {
class AppIconCache;
}

// The lookup with the process's cache, on the calling thread.
QPixmap resolve_app_icon_sync(const QString& app_name, int size);
// The process's cache: the object on the user-interface thread that workers deliver to.
detail::AppIconCache& get_signals();

namespace detail {

// The callback, called only while `receiver` still exists.
IconCallback guarded_callback(QObject* receiver, IconCallback callback);

// What the icon lookup asks of the toolkit and the desktop; each answer is an image at
// size x size, null when there is none.
class IconProviders {
public:
    virtual ~IconProviders() = default;
    virtual QImage theme_image(const QString& name, int size) const = 0;
    virtual QImage file_image(const QString& path, int size) const = 0;
    // The shell's icon for a file: an executable's own, a shortcut's target's.
    virtual QImage shell_file_image(const QString& path, int size) const = 0;
    virtual QImage shell_desktop_image(int size) const = 0;
};

// Qt's icon theme, image files and QFileIconProvider.
const IconProviders& qt_icon_providers();

// A theme name taken from outside (a desktop entry, a window's identifier): no path
// separator and no leading ".", so it cannot name a file or leave the theme folders.
bool is_plain_icon_name(const QString& name);

struct IconCandidate {
    QString name;
    bool is_file = false; // an absolute path from a desktop entry's Icon key
};

// The ordered candidates for the icon theme on platforms other than Windows.
std::vector<IconCandidate> theme_candidates(const QString& app_name, const DesktopIndex* index);

// The lookup itself, without caches.
class AppIconResolver {
public:
    struct Config {
        bool windows = false;
        std::filesystem::path logo_path;
        std::function<const DesktopIndex&()> desktop_index; // empty: none
        WindowsIconLookup* windows_lookup = nullptr;
        const IconProviders* providers = nullptr;
    };

    explicit AppIconResolver(Config config) : m_config(std::move(config)) {}

    // May throw; the caller treats an error as "no icon, nothing learnt".
    QImage resolve(const QString& app_name, int size) const;

private:
    QImage own_logo(int size) const;
    QImage desktop_icon(int size) const;
    QImage windows_icon(const QString& app_name, int size) const;
    QImage theme_icon(const QString& app_name, int size) const;

    Config m_config;
};

// The caches and the hand-over from workers to the user-interface thread. Lives on the
// user-interface thread; workers only run the resolve function and post back.
class AppIconCache : public QObject {
    Q_OBJECT
public:
    using Resolve = std::function<QImage(const QString& app_name, int size)>;

    AppIconCache(Resolve resolve, QThreadPool* pool, QObject* parent = nullptr);
    ~AppIconCache() override;

    QPixmap get(const QString& app_name, int size, IconCallback on_loaded = {});
    // The lookup with the cache, on the calling thread.
    QPixmap resolve_sync(const QString& app_name, int size);

    static QString cache_key(const QString& app_name, int size);

private:
    void on_icon_loaded(const QString& key, bool ok, const QImage& image);

    Resolve m_resolve;
    QPointer<QThreadPool> m_pool; // the global pool goes before the application's children
    std::mutex m_mutex;
    QHash<QString, QPixmap> m_icons;
    QSet<QString> m_missing;
    QHash<QString, std::vector<IconCallback>> m_pending;
    QSet<QString> m_resolving;
};

} // namespace detail
} // namespace lumivane

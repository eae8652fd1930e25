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

#include "gui/icon_theme.h"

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

// What a lookup found: an image, decoded on whichever thread looked, or a file whose icon only
// the shell can draw, which the user-interface thread asks for when the result arrives.
struct FoundIcon {
    enum class Kind { None, Image, ShellFile, ShellDesktop };
    Kind kind = Kind::None;
    QImage image; // Kind::Image
    QString path; // Kind::ShellFile

    static FoundIcon of_image(QImage image);
    static FoundIcon of_shell_file(QString path);
    static FoundIcon of_shell_desktop();
    bool found() const { return kind != Kind::None; }
};

// What the lookup reads on the worker threads: files, decoded into images at size x size,
// null when there is none. Never QIcon or QPixmap, which belong to the user-interface thread.
class IconImages {
public:
    virtual ~IconImages() = default;
    virtual QImage theme_image(const QString& name, int size) const = 0;
    virtual QImage file_image(const QString& path, int size) const = 0;
};

// The shell's own icons; asked on the user-interface thread only.
class ShellIcons {
public:
    virtual ~ShellIcons() = default;
    // An executable's own icon, or the one a shortcut shows.
    virtual QPixmap file_icon(const QString& path, int size) const = 0;
    virtual QPixmap desktop_icon(int size) const = 0;
};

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
        const IconImages* images = nullptr;
    };

    explicit AppIconResolver(Config config) : m_config(std::move(config)) {}

    // Runs on any thread. May throw; the caller treats an error as "no icon, nothing learnt".
    FoundIcon resolve(const QString& app_name, int size) const;

private:
    QImage own_logo(int size) const;
    FoundIcon desktop_icon(int size) const;
    FoundIcon windows_icon(const QString& app_name, int size) const;
    QImage theme_icon(const QString& app_name, int size) const;

    Config m_config;
};

// The caches and the hand-over from workers to the user-interface thread. Lives on the
// user-interface thread; workers only run the resolve function and post back what it found,
// which becomes a pixmap on the user-interface thread.
class AppIconCache : public QObject {
    Q_OBJECT
public:
    using Resolve = std::function<FoundIcon(const QString& app_name, int size)>;

    // Without `shell`, what only the shell can draw counts as no icon.
    AppIconCache(Resolve resolve, QThreadPool* pool, const ShellIcons* shell = nullptr, QObject* parent = nullptr);
    ~AppIconCache() override;

    QPixmap get(const QString& app_name, int size, IconCallback on_loaded = {});
    // The lookup with the cache, on the calling thread.
    QPixmap resolve_sync(const QString& app_name, int size);

    static QString cache_key(const QString& app_name, int size);

private:
    void on_icon_loaded(const QString& key, int size, bool ok, const FoundIcon& found);
    QPixmap to_pixmap(const FoundIcon& found, int size) const;

    Resolve m_resolve;
    const ShellIcons* m_shell;
    QPointer<QThreadPool> m_pool; // the global pool goes before the application's children
    std::mutex m_mutex;
    QHash<QString, QPixmap> m_icons;
    QSet<QString> m_missing;
    QHash<QString, std::vector<IconCallback>> m_pending;
    QSet<QString> m_resolving;
};

} // namespace detail
} // namespace lumivane

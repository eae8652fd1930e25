#pragma once

// Themed icons found as files, by the rules the toolkit's own icon loader follows, and icon
// files decoded into images. Only files and QImage are used here, never QIcon or QPixmap:
// those belong to the user-interface thread, while these functions run on the icon workers.
// The settings are copied from the toolkit once, on the user-interface thread.
//
// Written here because nothing at hand finds a theme's icon file off that thread: Qt 6.4 has
// no public call for it besides QIcon::fromTheme, whose loader shares its caches without
// locks, Debian 12's icon-theme libraries (KIconThemes, libqtxdg) are built for Qt 5, and
// GTK's would bring a second toolkit into the dashboard.

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace lumivane {

struct IconThemeSettings {
    QString theme;              // the desktop's icon theme
    QString fallback_theme;     // tried when the theme and all it inherits have nothing
    QStringList search_paths;   // folders that hold themes
    QStringList fallback_paths; // folders of icons outside any theme
    bool scalable = true;       // whether SVG icons can be read
    qreal device_pixel_ratio = 1.0;

    // The toolkit's own settings; on the user-interface thread only.
    static IconThemeSettings from_toolkit();
};

struct IconFile {
    QString path; // empty: none
    bool scalable = false;
};

class IconTheme {
public:
    explicit IconTheme(IconThemeSettings settings);
    ~IconTheme();
    IconTheme(const IconTheme&) = delete;
    IconTheme& operator=(const IconTheme&) = delete;

    const IconThemeSettings& settings() const { return m_settings; }

    // The file that shows `name` best at size x size: the theme, then what it inherits (a name
    // that is not found is tried without its last "-part" in each theme before the next), the
    // fallback theme, "hicolor", and last the folders outside any theme.
    IconFile find(const QString& name, int size) const;
    // That file as an image at size x size interface pixels (see load_icon_image); null when
    // the theme has no such icon.
    QImage image(const QString& name, int size) const;

private:
    struct Index;
    const Index& index() const;

    IconThemeSettings m_settings;
    // The themes' folders are listed once, on first use; other threads wait for it.
    mutable std::once_flag m_index_once;
    mutable std::unique_ptr<Index> m_index;
};

// An icon file as an image for size x size interface pixels at `device_pixel_ratio`: an SVG
// is drawn at that size; other images are made smaller to fit, never larger, and of a file
// with several images (an .ico) the smallest that covers the size is taken, else the
// largest. Null when the file cannot be read.
QImage load_icon_image(const QString& path, int size, qreal device_pixel_ratio, bool scalable);
// The same, scalable when the name ends in ".svg" or ".svgz".
QImage load_icon_image(const QString& path, int size, qreal device_pixel_ratio);

} // namespace lumivane

#include "gui/icon_theme.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "utils/regular_file.h"

namespace lumivane {

namespace {

// One images-per-file limit, so an animated picture is not decoded frame by frame.
constexpr int kMaxImagesPerFile = 64;

// What is read whole is capped far above any real file of its kind, so that a damaged one
// cannot fill memory.
constexpr qint64 kMaxIndexBytes = qint64(4) << 20;     // an index.theme
constexpr qint64 kMaxCacheBytes = qint64(64) << 20;    // an icon-theme.cache
constexpr qint64 kMaxIconFileBytes = qint64(64) << 20; // one icon file
constexpr qint64 kMaxCacheTextBytes = 4096;            // a name in an icon cache

// Only regular files are opened: a FIFO or a device may keep a read waiting, or never end it.
bool is_small_file(const QFileInfo& info, qint64 limit) {
    return info.isFile() && info.size() <= limit;
}

std::optional<QByteArray> read_small_file(const QString& path, qint64 limit) {
    const RegularFileRead read =
        read_regular_file(std::filesystem::path(path.toStdU16String()), static_cast<std::size_t>(limit));
    if (read.status != RegularFileRead::Status::Ok) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(read.content);
}

struct ThemeDirectory {
    enum class Type { Fixed, Scalable, Threshold };
    QString path;
    Type type = Type::Threshold;
    int size = 0;
    int min_size = 0;
    int max_size = 0;
    int threshold = 2;
    int scale = 1;
};

// An index.theme file: groups of keys, as the desktop's icon theme files write them.
using IniGroups = QHash<QString, QHash<QString, QString>>;

IniGroups read_ini(const QByteArray& content) {
    IniGroups groups;
    QTextStream in(content, QIODevice::ReadOnly | QIODevice::Text);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) {
            groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    return groups;
}

QStringList list_value(const QString& value) {
    QStringList items;
    for (const QString& item : value.split(QLatin1Char(','))) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) {
            items.append(trimmed);
        }
    }
    return items;
}

int int_value(const QHash<QString, QString>& keys, const char* key, int fallback) {
    bool ok = false;
    const int value = keys.value(QLatin1String(key)).toInt(&ok);
    return ok ? value : fallback;
}

bool matches_size(const ThemeDirectory& dir, int size, int scale) {
    if (dir.scale != scale) {
        return false;
    }
    switch (dir.type) {
    case ThemeDirectory::Type::Fixed:
        return size == dir.size;
    case ThemeDirectory::Type::Scalable:
        return size >= dir.min_size && size <= dir.max_size;
    case ThemeDirectory::Type::Threshold:
        return size >= dir.size - dir.threshold && size <= dir.size + dir.threshold;
    }
    return false;
}

int size_distance(const ThemeDirectory& dir, int size, int scale) {
    const int wanted = size * scale;
    switch (dir.type) {
    case ThemeDirectory::Type::Fixed:
        return std::abs(dir.size * dir.scale - wanted);
    case ThemeDirectory::Type::Scalable:
        if (wanted < dir.min_size * dir.scale) {
            return dir.min_size * dir.scale - wanted;
        }
        return wanted > dir.max_size * dir.scale ? wanted - dir.max_size * dir.scale : 0;
    case ThemeDirectory::Type::Threshold:
        if (wanted < (dir.size - dir.threshold) * dir.scale) {
            return dir.min_size * dir.scale - wanted;
        }
        return wanted > (dir.size + dir.threshold) * dir.scale ? wanted - dir.max_size * dir.scale : 0;
    }
    return INT_MAX;
}

QSize pixel_size(int size, qreal ratio) {
    return QSize(size, size) * ratio;
}

// The ratio an image of `actual` pixels is shown at for size x size interface pixels: the
// screen's, unless the image is smaller than wanted, which is then shown smaller too.
qreal image_ratio(int size, qreal ratio, QSize actual) {
    const QSize target = pixel_size(size, ratio);
    if ((actual.width() == target.width() && actual.height() <= target.height()) ||
        (actual.width() <= target.width() && actual.height() == target.height())) {
        return ratio;
    }
    const qreal fraction = 0.5 * (qreal(actual.width()) / target.width() + qreal(actual.height()) / target.height());
    return std::max(qreal(1.0), ratio * fraction);
}

qint64 area(QSize size) {
    return qint64(size.width()) * size.height();
}

// The icon cache that GTK's gtk-update-icon-cache writes beside a theme's folders: for each
// icon name, the folders that hold it, in an order of its own. The toolkit searches a cached
// theme's folders in that order, so the same order is kept here. A cache older than any of its
// folders is out of date and not used; nor is one that is damaged where a lookup leads.
class GtkIconCache {
public:
    // `folders`: the theme's folders, to which the cache's own folder list is matched.
    GtkIconCache(const QString& content_dir, const std::vector<ThemeDirectory>& folders) {
        const QFileInfo info(content_dir + QStringLiteral("/icon-theme.cache"));
        const QDateTime written = info.lastModified();
        if (!is_small_file(info, kMaxCacheBytes) || written < QFileInfo(content_dir).lastModified()) {
            return;
        }
        std::optional<QByteArray> data = read_small_file(info.filePath(), kMaxCacheBytes);
        if (!data) {
            return;
        }
        m_data = std::move(*data);
        bool ok = true;
        if (read16(0, ok) != 1 || !ok) {
            return;
        }
        const quint32 list = read32(8, ok);
        const quint32 count = read32(list, ok);
        // Images name their folder by a 16-bit number, so a longer list is damage.
        if (!ok || count > 0x10000) {
            return;
        }
        QHash<QString, int> positions;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            positions.insert(folders[i].path, static_cast<int>(i));
        }
        for (quint32 i = 0; ok && i < count; ++i) {
            const QString dir = QString::fromUtf8(text_at(read32(list + 4 + 4 * qint64(i), ok), ok));
            const QFileInfo folder(content_dir + QLatin1Char('/') + dir);
            if (folder.exists() && written < folder.lastModified()) {
                return;
            }
            m_folders.push_back(positions.value(dir, -1));
        }
        m_valid = ok;
    }

    bool valid() const { return m_valid; }

    // The positions among the theme's folders of those that hold `name`, in the cache's order;
    // none when it has no such icon. Nothing when the cache is damaged on the way, so that the
    // folders are searched as without it.
    std::optional<std::vector<std::size_t>> folders_of(const QString& name) const {
        const QByteArray key = name.toUtf8();
        if (key.isEmpty()) {
            return std::vector<std::size_t>();
        }
        bool ok = m_valid;
        const quint32 table = read32(4, ok);
        const quint32 buckets = read32(table, ok);
        if (!ok || buckets == 0) {
            return std::nullopt;
        }
        quint32 icon = read32(table + 4 + 4 * qint64(hash_of(key) % buckets), ok);
        // A chain ends at offset 0. Each icon takes 12 bytes, so a chain with more steps than the
        // file has room for icons loops.
        for (qint64 steps = 0; ok && icon != 0; ++steps) {
            if (steps > m_data.size() / 12) {
                return std::nullopt;
            }
            if (name_is(read32(icon + 4, ok), key, ok)) {
                const quint32 images = read32(icon + 8, ok);
                const quint32 count = read32(images, ok);
                if (!ok || count > m_folders.size()) {
                    return std::nullopt;
                }
                std::vector<std::size_t> found;
                for (quint32 i = 0; i < count; ++i) {
                    const quint16 dir = read16(images + 4 + 8 * qint64(i), ok);
                    if (!ok || dir >= m_folders.size()) {
                        return std::nullopt;
                    }
                    if (m_folders[dir] >= 0) {
                        found.push_back(static_cast<std::size_t>(m_folders[dir]));
                    }
                }
                return found;
            }
            icon = read32(icon, ok);
        }
        return ok ? std::optional(std::vector<std::size_t>()) : std::nullopt;
    }

private:
    // The cache's hash of a name, over its bytes taken as signed.
    static quint32 hash_of(const QByteArray& key) {
        const auto byte = [&](qsizetype i) {
            return static_cast<quint32>(static_cast<qint32>(static_cast<signed char>(key.at(i))));
        };
        quint32 hash = byte(0);
        for (qsizetype i = 1; i < key.size(); ++i) {
            hash = (hash << 5) - hash + byte(i);
        }
        return hash;
    }
    // Big-endian numbers and NUL-ended texts; an offset outside the file clears `ok`.
    quint32 read32(qint64 offset, bool& ok) const {
        if (!ok || offset + 4 > m_data.size()) {
            ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + offset;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    quint16 read16(qint64 offset, bool& ok) const {
        if (!ok || offset + 2 > m_data.size()) {
            ok = false;
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + offset;
        return static_cast<quint16>((p[0] << 8) | p[1]);
    }
    // A text longer than any folder's name is damage too; the search for its end stops there.
    QByteArray text_at(qint64 offset, bool& ok) const {
        if (!ok || offset >= m_data.size()) {
            ok = false;
            return {};
        }
        const qint64 room = std::min<qint64>(m_data.size() - offset, kMaxCacheTextBytes + 1);
        const void* end = std::memchr(m_data.constData() + offset, '\0', static_cast<std::size_t>(room));
        if (end == nullptr) {
            ok = false;
            return {};
        }
        return m_data.mid(offset, static_cast<const char*>(end) - (m_data.constData() + offset));
    }
    // Whether the text at `offset` is `key`, read no further than the key's length.
    bool name_is(qint64 offset, const QByteArray& key, bool& ok) const {
        if (!ok || offset >= m_data.size()) {
            ok = false;
            return false;
        }
        return m_data.size() - offset > key.size() &&
               std::memcmp(m_data.constData() + offset, key.constData(), static_cast<std::size_t>(key.size())) == 0 &&
               m_data.at(offset + key.size()) == '\0';
    }

    QByteArray m_data;
    std::vector<int> m_folders; // per folder of the cache, its position in the theme; -1: none
    bool m_valid = false;
};

struct ThemeData {
    bool valid = false;
    QStringList parents;
    // Sorted by name, as the toolkit reads them.
    std::vector<ThemeDirectory> directories;
    // Per folder that holds a part of the theme: per directory, the file names it holds, and
    // the folder's icon cache.
    std::vector<QString> content_dirs;
    std::vector<std::vector<QSet<QString>>> files;
    std::vector<GtkIconCache> caches;
};

struct Entry {
    const ThemeDirectory* dir;
    QString path;
    bool scalable;
};

// The icon's files in a theme or in what it inherits. Each theme tries the name, then the
// name without its last "-part", and so on, before its parents are asked.
std::vector<Entry> find_in(const QHash<QString, ThemeData>& themes, const QString& theme_name, const QString& name,
                           QSet<QString>& visited, bool scalable) {
    std::vector<Entry> entries;
    visited.insert(theme_name);
    const auto found = themes.constFind(theme_name);
    if (found == themes.constEnd() || !found->valid) {
        return entries;
    }
    const ThemeData& theme = *found;
    for (QString candidate = name; entries.empty();) {
        const QString png = candidate + QStringLiteral(".png");
        const QString svg = candidate + QStringLiteral(".svg");
        for (std::size_t c = 0; c < theme.content_dirs.size(); ++c) {
            // The folders to look in: a valid cache names them, in its order; else all of them.
            std::optional<std::vector<std::size_t>> order;
            if (const GtkIconCache& cache = theme.caches[c]; cache.valid()) {
                order = cache.folders_of(candidate);
            }
            if (!order) {
                order.emplace();
                for (std::size_t d = 0; d < theme.directories.size(); ++d) {
                    order->push_back(d);
                }
            }
            for (const std::size_t d : *order) {
                const QSet<QString>& listed = theme.files[c][d];
                const QString folder =
                    theme.content_dirs[c] + QLatin1Char('/') + theme.directories[d].path + QLatin1Char('/');
                // Raster files go first, a later folder's before an earlier one's.
                if (listed.contains(png)) {
                    entries.insert(entries.begin(), Entry{&theme.directories[d], folder + png, false});
                } else if (scalable && listed.contains(svg)) {
                    entries.push_back(Entry{&theme.directories[d], folder + svg, true});
                }
            }
        }
        const qsizetype dash = candidate.lastIndexOf(QLatin1Char('-'));
        if (dash < 0) {
            break;
        }
        candidate.truncate(dash);
    }
    for (const QString& parent : theme.parents) {
        if (!entries.empty()) {
            break;
        }
        if (!visited.contains(parent)) {
            entries = find_in(themes, parent, name, visited, scalable);
        }
    }
    return entries;
}

} // namespace

IconThemeSettings IconThemeSettings::from_toolkit() {
    IconThemeSettings settings;
    settings.theme = QIcon::themeName();
    settings.fallback_theme = QIcon::fallbackThemeName();
    settings.search_paths = QIcon::themeSearchPaths();
    settings.fallback_paths = QIcon::fallbackSearchPaths();
    settings.scalable = QImageReader::supportedImageFormats().contains("svg");
    settings.device_pixel_ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    return settings;
}

struct IconTheme::Index {
    QHash<QString, ThemeData> themes;
};

IconTheme::IconTheme(IconThemeSettings settings) : m_settings(std::move(settings)) {}

IconTheme::~IconTheme() = default;

const IconTheme::Index& IconTheme::index() const {
    std::call_once(m_index_once, [this] {
        auto index = std::make_unique<Index>();
        QStringList pending = {m_settings.theme, m_settings.fallback_theme, QStringLiteral("hicolor")};
        while (!pending.isEmpty()) {
            const QString name = pending.takeFirst();
            if (name.isEmpty() || index->themes.contains(name)) {
                continue;
            }
            ThemeData& theme = index->themes[name];
            QString index_file;
            for (const QString& base : m_settings.search_paths) {
                const QString dir = QDir(base).path() + QLatin1Char('/') + name;
                if (QFileInfo(dir).isDir()) {
                    theme.content_dirs.push_back(dir);
                }
                if (index_file.isEmpty() &&
                    is_small_file(QFileInfo(dir + QStringLiteral("/index.theme")), kMaxIndexBytes)) {
                    index_file = dir + QStringLiteral("/index.theme");
                }
            }
            const std::optional<QByteArray> index_content =
                index_file.isEmpty() ? std::nullopt : read_small_file(index_file, kMaxIndexBytes);
            if (!index_content) {
                continue; // not a theme: nothing is found in it
            }
            theme.valid = true;
            const IniGroups ini = read_ini(*index_content);
            const auto header = ini.value(QStringLiteral("Icon Theme"));
            // Every group with a size is a folder of the theme, whether "Directories" lists it or
            // not, taken in the order of their "<folder>/Size" keys.
            QStringList paths;
            for (auto it = ini.constBegin(); it != ini.constEnd(); ++it) {
                if (it.key() != QLatin1String("Icon Theme") && int_value(it.value(), "Size", 0) > 0) {
                    paths.append(it.key());
                }
            }
            std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
                return a + QStringLiteral("/Size") < b + QStringLiteral("/Size");
            });
            for (const QString& path : paths) {
                const auto keys = ini.value(path);
                ThemeDirectory dir;
                dir.path = path;
                dir.size = int_value(keys, "Size", 0);
                const QString type = keys.value(QStringLiteral("Type"));
                dir.type = type == QLatin1String("Fixed")      ? ThemeDirectory::Type::Fixed
                           : type == QLatin1String("Scalable") ? ThemeDirectory::Type::Scalable
                                                               : ThemeDirectory::Type::Threshold;
                dir.min_size = int_value(keys, "MinSize", dir.size);
                dir.max_size = int_value(keys, "MaxSize", dir.size);
                dir.threshold = int_value(keys, "Threshold", 2);
                dir.scale = int_value(keys, "Scale", 1);
                theme.directories.push_back(dir);
            }
            theme.parents = list_value(header.value(QStringLiteral("Inherits")));
            if (theme.parents.isEmpty() && !m_settings.fallback_theme.isEmpty()) {
                theme.parents.append(m_settings.fallback_theme);
            }
            if (!theme.parents.contains(QLatin1String("hicolor"))) {
                theme.parents.append(QStringLiteral("hicolor"));
            }
            for (const QString& content : theme.content_dirs) {
                theme.caches.emplace_back(content, theme.directories);
                auto& listed = theme.files.emplace_back();
                listed.reserve(theme.directories.size());
                for (const ThemeDirectory& dir : theme.directories) {
                    const QStringList names = QDir(content + QLatin1Char('/') + dir.path).entryList(QDir::Files);
                    listed.emplace_back(names.begin(), names.end());
                }
            }
            pending.append(theme.parents);
        }
        m_index = std::move(index);
    });
    return *m_index;
}

IconFile IconTheme::find(const QString& name, int size) const {
    if (name.isEmpty() || size <= 0) {
        return {};
    }
    const Index& idx = index();
    QSet<QString> visited;
    std::vector<Entry> entries;
    if (!m_settings.theme.isEmpty()) {
        entries = find_in(idx.themes, m_settings.theme, name, visited, m_settings.scalable);
    }
    if (entries.empty() && !m_settings.fallback_theme.isEmpty()) {
        entries = find_in(idx.themes, m_settings.fallback_theme, name, visited, m_settings.scalable);
    }
    if (entries.empty()) {
        // Outside any theme: the first folder with the name, as a picture before a drawing.
        for (const QString& base : m_settings.fallback_paths) {
            const QDir dir(base);
            for (const char* suffix : {".png", ".xpm", ".svg"}) {
                const QString file = name + QLatin1String(suffix);
                const bool svg = qstrcmp(suffix, ".svg") == 0;
                if ((!svg || m_settings.scalable) && is_small_file(QFileInfo(dir.filePath(file)), kMaxIconFileBytes)) {
                    return {dir.filePath(file), svg};
                }
            }
        }
        return {};
    }
    // An exact size first, then the nearest; the first of equals wins.
    const qreal ratio = m_settings.device_pixel_ratio;
    const int scale = std::max(1, static_cast<int>(std::ceil(ratio)));
    const int wanted = std::max(1, qRound(qreal(pixel_size(size, ratio).width()) / scale));
    for (const Entry& entry : entries) {
        if (matches_size(*entry.dir, wanted, scale)) {
            return {entry.path, entry.scalable};
        }
    }
    const Entry* nearest = nullptr;
    int best = INT_MAX;
    for (const Entry& entry : entries) {
        const int distance = size_distance(*entry.dir, wanted, scale);
        if (distance < best) {
            best = distance;
            nearest = &entry;
        }
    }
    return nearest != nullptr ? IconFile{nearest->path, nearest->scalable} : IconFile{};
}

QImage IconTheme::image(const QString& name, int size) const {
    const IconFile file = find(name, size);
    if (file.path.isEmpty()) {
        return {};
    }
    return load_icon_image(file.path, size, m_settings.device_pixel_ratio, file.scalable);
}

QImage load_icon_image(const QString& path, int size, qreal device_pixel_ratio, bool scalable) {
    if (path.isEmpty() || size <= 0 || !(device_pixel_ratio > 0) ||
        !is_small_file(QFileInfo(path), kMaxIconFileBytes)) {
        return {};
    }
    const QSize target = pixel_size(size, device_pixel_ratio);
    QImageReader reader(path);
    QImage image;
    if (scalable) {
        QSize drawn = reader.size();
        if (drawn.isEmpty()) {
            drawn = target;
        } else {
            drawn.scale(target, Qt::KeepAspectRatio);
        }
        reader.setScaledSize(drawn);
        image = reader.read();
    } else {
        // The smallest image that covers the target, else the largest; the first of equals.
        for (int i = 0; i < kMaxImagesPerFile; ++i) {
            QImage next;
            if (!reader.read(&next)) {
                break;
            }
            if (image.isNull()) {
                image = next;
            } else {
                const qint64 a = area(image.size());
                const qint64 b = area(next.size());
                const qint64 wanted = area(target);
                if ((std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b)) != a) {
                    image = next;
                }
            }
            if (!reader.jumpToNextImage()) {
                break;
            }
        }
        if (!image.isNull() && (image.width() > target.width() || image.height() > target.height())) {
            // Scaled in the form a pixmap keeps, so the edges blend as the toolkit's own icons do.
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
            image = image.scaled(image.size().scaled(target, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        }
    }
    if (image.isNull()) {
        return {};
    }
    image.setDevicePixelRatio(image_ratio(size, device_pixel_ratio, image.size()));
    return image;
}

QImage load_icon_image(const QString& path, int size, qreal device_pixel_ratio) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return load_icon_image(path, size, device_pixel_ratio,
                           suffix == QLatin1String("svg") || suffix == QLatin1String("svgz"));
}

} // namespace lumivane

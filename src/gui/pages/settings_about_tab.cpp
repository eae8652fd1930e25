#include "gui/pages/settings_about_tab.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "gui/pages/settings_controls.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "gui/ui_common.h"
#include "utils/paths.h"
#include "version.h"

namespace lumivane::settings {
namespace {

constexpr qint64 kOsReleaseLimit = 64 * 1024;
constexpr int kVersionProbeMs = 5000;

const QString kGnomeRow = QStringLiteral("GNOME Version");

QString plain_system_name() {
    QString name = QSysInfo::kernelType();
    if (!name.isEmpty()) {
        name[0] = name[0].toUpper();
    }
    return name;
}

QLabel* make_logo(QWidget* parent) {
    auto* logo = new QLabel(parent);
    logo->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    const std::filesystem::path path = get_asset_path("lumivane_logo.png");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return logo; // its place stays empty
    }
    QPixmap pixmap(QString::fromStdU16String(path.u16string()));
    if (pixmap.isNull()) {
        return logo;
    }
    // Drawn at the screen's pixel density, so the 1.4 interface scale does not blur it.
    const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    const int side = static_cast<int>(40 * ratio);
    pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    logo->setPixmap(pixmap);
    return logo;
}

} // namespace

QString os_release_pretty_name(const QString& os_release) {
    static const QString key = QStringLiteral("PRETTY_NAME=");
    for (const QString& line : os_release.split(QLatin1Char('\n'))) {
        if (!line.startsWith(key)) {
            continue;
        }
        QString value = line.section(QLatin1Char('='), 1, 1).trimmed();
        while (value.startsWith(QLatin1Char('"'))) {
            value.remove(0, 1);
        }
        while (value.endsWith(QLatin1Char('"'))) {
            value.chop(1);
        }
        return value;
    }
    return QStringLiteral("Linux");
}

QString operating_system_name(const QString& os_release_path) {
#ifdef _WIN32
    Q_UNUSED(os_release_path);
    return QStringLiteral("Windows ") + QSysInfo::productVersion();
#else
    QFile file(os_release_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return plain_system_name();
    }
    const QByteArray text = file.read(kOsReleaseLimit);
    if (file.error() != QFileDevice::NoError) {
        return plain_system_name();
    }
    return os_release_pretty_name(QString::fromUtf8(text));
#endif
}

std::optional<QString> gnome_shell_version(const QString& output) {
    static const QRegularExpression pattern(QStringLiteral("GNOME Shell\\s+(\\d+(?:\\.[0-9A-Za-z]+)*)"));
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

bool is_gnome_session(const QString& current_desktop) {
    for (const QString& name : current_desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.trimmed().compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

AboutTab::AboutTab(const Desktop& desktop, QWidget* parent) : QWidget(parent), m_desktop(desktop) {
    QWidget* content = make_scrolling_page(this, QStringLiteral("settings_about_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* title_row = new QHBoxLayout();
    m_logo = make_logo(content);
    title_row->addWidget(m_logo);
    title_row->addWidget(style::caption(QStringLiteral("Lumivane"), palette::TEXT_PRIMARY, 24, 800, 0.05, content));
    title_row->addStretch(1);
    column->addLayout(title_row);

    auto* card = new Card(content);
    QVBoxLayout* rows = card_column(card, 20, 0);
    const auto add_row = [&](const QString& key, const QString& value) {
        if (!m_rows.empty()) {
            add_separator(rows);
        }
        auto* row = new KVRow(key, value, card);
        rows->addWidget(row);
        m_rows[key] = row;
        return row;
    };
    add_row(QStringLiteral("Lumivane Version"), QStringLiteral("v") + QLatin1String(kVersion));
#ifdef _WIN32
    add_row(QStringLiteral("Tracking Engine"), QStringLiteral("Win32 Native"));
#else
    // Shown once the running GNOME Shell has told its version; left out when it cannot.
    KVRow* gnome = add_row(kGnomeRow, QString());
    m_gnome_separator = rows->itemAt(rows->count() - 2)->widget();
    gnome->hide();
    m_gnome_separator->hide();
    add_row(QStringLiteral("Extension Version"), QStringLiteral("v1"));
#endif
    add_row(QStringLiteral("Qt Version"), QString::fromLatin1(qVersion()));
    add_row(QStringLiteral("Database Version"), QStringLiteral("v1"));
    add_row(QStringLiteral("Operating System"), operating_system_name());
    column->addWidget(card);

    m_repository_tile = new ActionCard(QStringLiteral("GitHub Repository"), QStringLiteral("\U0001F310"), false,
                                       [this] { m_desktop.open_url(QUrl(QLatin1String(kRepositoryUrl))); }, content);
    m_documentation_tile =
        new ActionCard(QStringLiteral("Documentation"), QStringLiteral("\U0001F4DA"), false,
                       [this] { m_desktop.open_url(QUrl(QLatin1String(kDocumentationUrl))); }, content);
    column->addWidget(new TileRow({m_repository_tile, m_documentation_tile}, content));
    column->addStretch(1);
}

KVRow* AboutTab::row(const QString& key) const {
    const auto it = m_rows.find(key);
    return it == m_rows.end() || it->second->isHidden() ? nullptr : it->second;
}

void AboutTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_gnome_asked) {
        m_gnome_asked = true;
        detect_gnome_version();
    }
}

void AboutTab::detect_gnome_version() {
    const auto it = m_rows.find(kGnomeRow);
    if (it == m_rows.end() || !is_gnome_session(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
        return;
    }
    KVRow* gnome = it->second;
    // Asked without waiting: the answer fills the row when it comes.
    auto* process = new QProcess(this);
    connect(process, &QProcess::finished, this, [this, process, gnome](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0) {
            if (const auto version = gnome_shell_version(QString::fromUtf8(process->readAllStandardOutput()))) {
                gnome->set_value(*version);
                gnome->show();
                m_gnome_separator->show();
            }
        }
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            process->deleteLater();
        }
    });
    QTimer::singleShot(kVersionProbeMs, process, [process] { process->kill(); });
    process->start(QStringLiteral("gnome-shell"), {QStringLiteral("--version")});
}

} // namespace lumivane::settings

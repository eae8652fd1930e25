#pragma once

// The Settings page's About tab: the logo and name, the versions of the program, its parts
// and its platform, and tiles that open the project's web pages.

#include <QString>
#include <QWidget>

#include <map>
#include <optional>

#include "gui/pages/settings_desktop.h"

class QLabel;

namespace lumivane::settings {

class ActionCard;
class KVRow;

// The value of the PRETTY_NAME line of an os-release text: after the first "=" up to the
// next one, trimmed of blanks and then of double quotes; "Linux" without such a line.
QString os_release_pretty_name(const QString& os_release);
// The system's name: on Windows its name and release ("Windows 10"); elsewhere the
// PRETTY_NAME of `os_release_path`, or the kernel's plain name when that cannot be read.
QString operating_system_name(const QString& os_release_path = QStringLiteral("/etc/os-release"));
// "45.2" from "GNOME Shell 45.2", the output of gnome-shell --version.
std::optional<QString> gnome_shell_version(const QString& output);
// Whether XDG_CURRENT_DESKTOP names a GNOME session ("GNOME", "ubuntu:GNOME", ...).
bool is_gnome_session(const QString& current_desktop);

class AboutTab : public QWidget {
    Q_OBJECT
public:
    explicit AboutTab(const Desktop& desktop, QWidget* parent = nullptr);

    // The row under `key`, or null when the tab has none (or it is hidden).
    KVRow* row(const QString& key) const;
    QLabel* logo_label() const { return m_logo; }
    ActionCard* repository_tile() const { return m_repository_tile; }
    ActionCard* documentation_tile() const { return m_documentation_tile; }

protected:
    // The GNOME version is asked for when the tab is first shown, not at every start.
    void showEvent(QShowEvent* event) override;

private:
    void detect_gnome_version();

    Desktop m_desktop;
    std::map<QString, KVRow*> m_rows;
    QLabel* m_logo;
    QWidget* m_gnome_separator = nullptr;
    ActionCard* m_repository_tile;
    ActionCard* m_documentation_tile;
    bool m_gnome_asked = false;
};

} // namespace lumivane::settings

/*
 * Keeps the main window reachable from the system tray and turns tray clicks, menu picks and
 * window closes into window and tracking actions. setup_tray_icon() has to run before the menu is
 * updated or a click is handled, since it creates the icon and the menu. The menu is rebuilt from
 * the settings as it opens, so it follows a pause that ran out in the meantime. Pause and resume
 * picks go through save_pause_change(), which afterwards runs the refresh callback. m_force_quit
 * links quitting and closing: once it is set, handle_window_close() lets the window go instead of
 * hiding it.
 */
#include "gui/tray.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include "gui/pages/settings_store.h"
#include "gui/palette.h"
#include "gui/platform_integration.h"
#include "utils/formatting.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace lumivane {
namespace {

constexpr const char* kPauseKey = "paused_until";

// The rule for disabled items also covers :selected, because the status lines are disabled entries
// and would otherwise light up under the mouse like a command. %2 colours both the border and the
// separator.
QString menu_style() {
    return QStringLiteral(R"(
QMenu {
    background-color: %1; border: 1px solid %2; border-radius: 6px; padding: 3px;
    font-family: "Inter", "Segoe UI", sans-serif;
}
QMenu::item {
    background-color: transparent; color: %3; border-radius: 4px;
    font-size: 12px; font-weight: 500; padding: 5px 12px; margin: 1px;
}
QMenu::item:selected { background-color: %4; color: %5; }
QMenu::item:disabled, QMenu::item:disabled:selected { background-color: transparent; color: %6; }
QMenu::separator { height: 1px; background: %2; margin: 3px 4px; }
)")
        .arg(palette::CARD, palette::MENU_BORDER, palette::TEXT_PRIMARY, palette::MENU_SELECTED, palette::WHITE,
             palette::TEXT_MUTED);
}

QIcon logo() {
    const auto path = get_asset_path("lumivane_logo.png");
    // With an error code, exists() reports a failure as false instead of throwing, so an
    // unreadable path ends in the same null icon as an absent file. Callers test isNull() and
    // choose their own fallback.
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? QIcon(QString::fromStdString(path.string())) : QIcon();
}

} // namespace

std::string tray_pause_status_line(std::optional<double> remaining_seconds) {
    if (!remaining_seconds) {
        return "\u23F8\uFE0F Tracking Paused";
    }
    // Infinity has to be caught before the cast below, as converting it to an integer is
    // undefined.
    if (std::isinf(*remaining_seconds)) {
        return "\u23F8\uFE0F Tracking Paused (Until Resumed)";
    }
    // Fractions are dropped and a pause that has just run out stays at zero: 125.9 gives 125,
    // while -0.4 floors to -1 and is raised to 0.
    const auto whole = static_cast<long long>(std::max(0.0, std::floor(*remaining_seconds)));
    return "\u23F8\uFE0F Tracking Paused (" + format_duration_live(whole) + " remaining)";
}

TrayController::TrayController(QWidget* window, std::function<void()> refresh, SettingsManager& settings,
                               settings::Desktop desktop)
    : QObject(window), m_window(window), m_refresh(std::move(refresh)), m_settings(settings),
      m_desktop(std::move(desktop)), m_click_timer(new QTimer(this)) {
    // Single shot, so one click on the icon toggles the window once; on_tray_activated() starts
    // the timer and a double click stops it.
    m_click_timer->setSingleShot(true);
    connect(m_click_timer, &QTimer::timeout, this, &TrayController::toggle_window);
}

void TrayController::setup_tray_icon() {
    m_force_quit = false;
    const QIcon icon = logo();
    // The window's own icon stands in when the logo file is absent, as a tray icon without an
    // image would be hard or impossible to see.
    m_tray_icon = new QSystemTrayIcon(icon.isNull() ? m_window->windowIcon() : icon, this);
    m_tray_icon->setObjectName(QStringLiteral("trayIcon"));
    m_tray_icon->setToolTip(QStringLiteral("Lumivane"));

    m_tray_menu = new QMenu(m_window);
    m_tray_menu->setObjectName(QStringLiteral("trayMenu"));
    m_tray_menu->setStyleSheet(menu_style());
    connect(m_tray_menu, &QMenu::aboutToShow, this, &TrayController::update_tray_menu);
    // Filled once here, so the menu already has entries when it is attached to the icon;
    // aboutToShow refreshes them from then on.
    update_tray_menu();
    m_tray_icon->setContextMenu(m_tray_menu);

    connect(m_tray_icon, &QSystemTrayIcon::activated, this, &TrayController::on_tray_activated);
    m_tray_icon->show();
}

void TrayController::update_tray_menu() {
    m_tray_menu->clear();
    // clear() leaves the submenus alive as children of the menu; drop them so that every
    // opening does not add one more.
    for (QMenu* submenu : m_tray_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // findChildren() returned a list of its own, so deleting a child does not disturb the
        // loop. Actions made by the last rebuild went with clear(), and their connections with
        // them.
        delete submenu;
    }
    const QIcon icon = logo();
    QAction* open = m_tray_menu->addAction(QStringLiteral("Open Dashboard"));
    if (!icon.isNull()) {
        open->setIcon(icon);
    }
    connect(open, &QAction::triggered, this, &TrayController::restore_window);
    m_tray_menu->addSeparator();

    if (m_settings.is_tracking_paused()) {
        const auto remaining = m_settings.get_pause_remaining_seconds();
        QAction* status = m_tray_menu->addAction(QString::fromStdString(tray_pause_status_line(remaining)));
        status->setEnabled(false);
        QAction* resume = m_tray_menu->addAction(QStringLiteral("\u25B6 Resume Tracking"));
        connect(resume, &QAction::triggered, this, &TrayController::on_tray_resume);
    } else {
        QAction* active = m_tray_menu->addAction(QStringLiteral("\U0001F7E2 Tracking Active"));
        active->setEnabled(false);
        QMenu* pause = m_tray_menu->addMenu(QStringLiteral("\u23F8 Pause Tracking"));
        pause->setStyleSheet(menu_style());
        // No number of minutes stands for a pause without an end; pause_tracking() receives the
        // optional unchanged.
        const std::pair<const char*, std::optional<int>> entries[] = {
            {"Pause for 15 Minutes", 15},
            {"Pause for 30 Minutes", 30},
            {"Pause for 1 Hour", 60},
            {"Pause Until Resumed", std::nullopt},
        };
        for (const auto& [label, minutes] : entries) {
            QAction* entry = pause->addAction(QString::fromUtf8(label));
            // The connected lambda outlives this loop and its table, so it keeps a copy of the
            // value and no reference.
            const std::optional<int> m = minutes;
            connect(entry, &QAction::triggered, this, [this, m] { on_tray_pause(m); });
        }
    }
    m_tray_menu->addSeparator();
    QAction* quit = m_tray_menu->addAction(QStringLiteral("Quit Lumivane"));
    connect(quit, &QAction::triggered, this, &TrayController::quit_application);
}

void TrayController::on_tray_pause(std::optional<int> minutes) {
    save_pause_change([&] { return m_settings.pause_tracking(minutes); });
}

void TrayController::on_tray_resume() {
    save_pause_change([&] { return m_settings.resume_tracking(); });
}

void TrayController::save_pause_change(const std::function<bool()>& change) {
    // The daemon reads only the file: a change it cannot take is put back here too, and said.
    // The warning belongs to the window even while it is hidden: a box of its own, closed
    // with no window shown, would end the program.
    settings::save_setting(m_settings, m_desktop, m_window, kPauseKey, change);
    // Runs whether or not the change could be saved, so the window is redrawn from the state that
    // holds now. The callback may be empty.
    if (m_refresh) {
        m_refresh();
    }
}

void TrayController::toggle_window() {
    // Hides the window only when it is the active one. A window that is visible but lies behind
    // another program's is brought forward by the click instead.
    if (m_window->isVisible() && !m_window->isMinimized() && m_window->isActiveWindow()) {
        m_window->hide();
    } else {
        restore_window();
    }
}

void TrayController::restore_window() {
    // Both state bits are cleared, so a window that was maximized comes back at its normal size.
    // Showing comes before raising and activating, which have no useful effect on a hidden window.
    m_window->setWindowState((m_window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)));
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TrayController::quit_application() {
    // Set before quit(), because Qt 6 first asks the open windows to close: without the flag
    // handle_window_close() could ignore that close and so cancel the quit.
    m_force_quit = true;
    QApplication::quit();
}

void TrayController::on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Context:
        bring_to_foreground(m_window);
        m_tray_menu->popup(QCursor::pos());
        break;
    case QSystemTrayIcon::Trigger:
        // A double click also delivers a single click first: the click waits for the
        // double-click interval so a double click never hides the window and shows it again.
        m_click_timer->start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        m_click_timer->stop();
        restore_window();
        break;
    default:
        break;
    }
}

WindowClose window_close_action(bool quitting, bool tray_available, const SettingsManager& settings) {
    // Without a tray a hidden window could never be brought back, so a close quits.
    if (quitting || !tray_available || !is_truthy(settings.get("minimize_to_tray"))) {
        return WindowClose::Quit;
    }
    return is_truthy(settings.get("desktop_notifications")) ? WindowClose::HideAndNotify : WindowClose::Hide;
}

void TrayController::handle_window_close(QCloseEvent* event) {
    const WindowClose action = window_close_action(m_force_quit, QSystemTrayIcon::isSystemTrayAvailable(), m_settings);
    if (action == WindowClose::Quit) {
        if (m_tray_icon != nullptr) {
            // Taken down explicitly, so that the icon does not linger in the tray while the
            // program ends.
            m_tray_icon->hide();
        }
        event->accept();
        if (!m_force_quit) {
            // The flag goes up before quit(), so a further close event during shutdown is accepted
            // as well and does not call quit() a second time.
            m_force_quit = true;
            QApplication::quit();
        }
        return;
    }
    // Ignoring the event keeps the window alive; hide() then takes it off the screen, and
    // restore_window() can show the same window again.
    event->ignore();
    m_window->hide();
    if (action != WindowClose::HideAndNotify) {
        return;
    }
    m_tray_icon->showMessage(QStringLiteral("Lumivane is still running"),
                             QStringLiteral("Minimized to the system tray. Lumivane is continuing to track your "
                                            "window time in the background."),
                             QSystemTrayIcon::Information, 2000);
}

} // namespace lumivane

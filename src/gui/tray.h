#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>
#include <string>

#include "gui/pages/settings_desktop.h"

class QCloseEvent;
class QMenu;
class QTimer;
class QWidget;

namespace lumivane {

class SettingsManager;

// The pause status line of the tray menu for a remaining pause time (seconds, infinity
// for a pause until resumed, or none when the pause ran out between two reads).
std::string tray_pause_status_line(std::optional<double> remaining_seconds);

// What closing the main window does: it quits when the user asked to quit, when there is no
// tray to bring the window back from, or while "Minimize to Tray" is off; else the window
// hides in the tray, with a balloon saying so unless "Notifications" is off.
enum class WindowClose { Quit, Hide, HideAndNotify };
WindowClose window_close_action(bool quitting, bool tray_available, const SettingsManager& settings);

// The main window's life in the system tray: the icon, its menu with pause and resume,
// close to tray and quit.
class TrayController : public QObject {
    Q_OBJECT

public:
    // `desktop` shows the warning for a pause or resume that the settings file could not take.
    TrayController(QWidget* window, std::function<void()> refresh, SettingsManager& settings,
                   settings::Desktop desktop = settings::system_desktop());

    void setup_tray_icon();
    // Rebuilds the menu for the pause state of this moment; runs as the menu opens.
    void update_tray_menu();
    // The window's close, handed over by its close handler: hides the window to the tray
    // unless the user chose to quit.
    void handle_window_close(QCloseEvent* event);

    QSystemTrayIcon* tray_icon() const { return m_tray_icon; }
    QMenu* tray_menu() const { return m_tray_menu; }
    bool force_quit() const { return m_force_quit; }

private:
    void on_tray_pause(std::optional<int> minutes);
    void on_tray_resume();
    // Runs a change of the pause state; one the file cannot take is undone and reported.
    void save_pause_change(const std::function<bool()>& change);
    void restore_window();
    void quit_application();
    void on_tray_activated(QSystemTrayIcon::ActivationReason reason);
    void toggle_window();

    QWidget* m_window;
    std::function<void()> m_refresh;
    SettingsManager& m_settings;
    settings::Desktop m_desktop;
    bool m_force_quit = false;
    QSystemTrayIcon* m_tray_icon = nullptr;
    QMenu* m_tray_menu = nullptr;
    QTimer* m_click_timer;
};

} // namespace lumivane

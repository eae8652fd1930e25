#pragma once

// The Settings page's General tab: start-up and window behaviour. "Auto-Track on Startup"
// is there only where autostart is offered (Windows).

#include <QWidget>

#include <memory>

#include "gui/pages/settings_desktop.h"

namespace lumivane {

class SettingsManager;
class WindowsStartup;

namespace settings {

class Switch;

class GeneralTab : public QWidget {
    Q_OBJECT
public:
    // `startup` null: no autostart row.
    GeneralTab(SettingsManager& settings, const Desktop& desktop, std::shared_ptr<WindowsStartup> startup,
               QWidget* parent = nullptr);

    Switch* autostart_switch() const { return m_autostart; }
    Switch* start_minimized_switch() const { return m_start_minimized; }
    Switch* notifications_switch() const { return m_notifications; }
    Switch* minimize_to_tray_switch() const { return m_minimize_to_tray; }

private:
    Switch* stored_switch(const char* key);
    void on_autostart_changed(bool on);

    SettingsManager& m_settings;
    Desktop m_desktop;
    std::shared_ptr<WindowsStartup> m_startup;

    Switch* m_autostart = nullptr;
    Switch* m_start_minimized = nullptr;
    Switch* m_notifications = nullptr;
    Switch* m_minimize_to_tray = nullptr;
};

} // namespace settings
} // namespace lumivane

/*
 * Builds a card of switches that take effect the moment they are toggled, with no separate apply
 * step. Three of them write a key through the settings manager, while the autostart switch asks
 * WindowsStartup. If a change fails, the switch returns to its former position.
 */
#include "gui/pages/settings_general_tab.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_store.h"
#include "utils/settings.h"
#include "windows/startup.h"

namespace lumivane::settings {
namespace {

// Sets a switch from code, calling nothing.
void put_back(Switch* sw, bool checked) {
    // Without the blocker, setChecked() would emit toggled and run the change handler again for
    // the restored value.
    const QSignalBlocker quiet(sw);
    sw->setChecked(checked);
}

} // namespace

GeneralTab::GeneralTab(SettingsManager& settings, const Desktop& desktop, std::shared_ptr<WindowsStartup> startup,
                       QWidget* parent)
    : QWidget(parent), m_settings(settings), m_desktop(desktop), m_startup(std::move(startup)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    auto* card = new Card(this);
    QVBoxLayout* rows = card_column(card, 16, 8);
    // Looks at the rows present so far, so the first row has no separator above it even when the
    // autostart row is left out.
    const auto add_row = [&](const QString& title, Switch* sw, const QString& desc) {
        if (rows->count() > 0) {
            add_separator(rows);
        }
        rows->addWidget(new ControlRow(title, sw, desc, card));
    };

    // The switch exists only with a startup object, which is why on_autostart_changed() can use
    // m_startup unchecked. Its position comes from is_enabled(), not from a stored setting.
    if (m_startup) {
        m_autostart = create_switch(
            m_startup->is_enabled(), [this](bool on) { on_autostart_changed(on); }, card);
        add_row(QStringLiteral("Auto-Track on Startup"), m_autostart,
                QStringLiteral("Automatically start tracking in the background when logging into Windows."));
    }
    m_start_minimized = stored_switch("start_minimized");
    add_row(QStringLiteral("Start Minimized"), m_start_minimized,
            QStringLiteral("Open the application in the background."));
    m_notifications = stored_switch("desktop_notifications");
    add_row(QStringLiteral("Notifications"), m_notifications,
            QStringLiteral("Show alerts for focus goals and system events."));
    m_minimize_to_tray = stored_switch("minimize_to_tray");
    add_row(QStringLiteral("Minimize to Tray"), m_minimize_to_tray,
            QStringLiteral("Keep Lumivane running when closing the window."));

    column->addWidget(card);
    column->addStretch(1);
}

// The lambda keeps the bare `key` pointer, so the text must outlive the switch, as the string
// literals passed here do.
Switch* GeneralTab::stored_switch(const char* key) {
    // A null or other false value shows off; every change saves the key at once.
    Switch* sw = create_switch(is_truthy(m_settings.get(key)), {}, this);
    // Connected after the initial position is set, so building the tab saves nothing.
    connect(sw, &Switch::toggled, this, [this, sw, key](bool on) {
        if (!save_setting(m_settings, m_desktop, this, key, [&] { return m_settings.set(key, on); })) {
            put_back(sw, !on);
        }
    });
    return sw;
}

void GeneralTab::on_autostart_changed(bool on) {
    const StartupChange change = m_startup->set_enabled(on);
    if (change.ok) {
        return;
    }
    // Put back before the message, which blocks until it is dismissed, so the switch behind it
    // already shows the real state.
    put_back(m_autostart, !on);
    m_desktop.inform(this, Notice::Warning, QStringLiteral("Autostart Not Changed"),
                     QStringLiteral("Windows autostart could not be switched %1.\n\n%2")
                         .arg(on ? QStringLiteral("on") : QStringLiteral("off"), QString::fromStdString(change.error)));
}

} // namespace lumivane::settings

#include "gui/pages/settings_store.h"

#include "utils/settings.h"

namespace lumivane::settings {

bool save_setting(SettingsManager& settings, const Desktop& desktop, QWidget* parent, std::string_view key,
                  const std::function<bool()>& change) {
    SettingsValue before = settings.get(key);
    if (change()) {
        return true;
    }
    const QString reason = QString::fromStdString(settings.last_save_error());
    settings.undo_change(key, std::move(before));
    desktop.inform(
        parent, Notice::Warning, QStringLiteral("Settings Not Saved"),
        QStringLiteral("The change could not be saved to the settings file, so it was not made.\n\n%1").arg(reason));
    return false;
}

} // namespace lumivane::settings

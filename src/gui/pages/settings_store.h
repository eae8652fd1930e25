#pragma once

// Changes of the settings file made from the Settings page. A change the file could not take
// is undone in memory as well, so nothing in this process (the analytics' exclusion test, the
// tray) acts on a choice that the daemon, which reads only the file, never sees; the user is
// told why.

#include <QString>

#include <functional>
#include <string_view>

#include "gui/pages/settings_desktop.h"

class QWidget;

namespace lumivane {

class SettingsManager;

namespace settings {

// Runs `change` (which returns whether the file now holds it). On failure the value of `key`
// goes back to what it was before, a warning names the reason, and false is returned.
bool save_setting(SettingsManager& settings, const Desktop& desktop, QWidget* parent, std::string_view key,
                  const std::function<bool()>& change);

} // namespace settings
} // namespace lumivane

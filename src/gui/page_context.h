#pragma once

// What the main window hands to every page besides the repository: the process's settings
// manager, its clock and its icon lookup. The application entry builds each of them once;
// pages and their widgets take them from here and never reach for a process-wide
// instance, so tests build pages on a settings file, a clock and icons of their own.

#include <QPixmap>
#include <QString>

#include <functional>

#include "gui/utils.h"
#include "utils/time.h"

namespace lumivane {

class SettingsManager;

// How pages ask for an application's icon: the pixmap at once (null when not known yet or
// known to be missing); when `on_loaded` is given and the icon is not known yet, it is
// called later on the user-interface thread with the result (get_app_icon's contract).
using IconLookup = std::function<QPixmap(const QString& app_name, int size, IconCallback on_loaded)>;

// The program's icon lookup: get_app_icon with its caches and worker threads.
IconLookup app_icon_lookup();

struct PageContext {
    SettingsManager& settings;
    Clock clock;
    IconLookup icons;
};

} // namespace lumivane

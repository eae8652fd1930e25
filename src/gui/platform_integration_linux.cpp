#include "gui/platform_integration.h"

#include "gui/command_runner.h"
#include "utils/extension_id.h"

namespace lumivane {

void make_process_dpi_aware() {}

void enable_companion_extension() {
    // Output discarded and the result ignored: a desktop without GNOME Shell simply has no extension.
    command_runner().run({"gnome-extensions", "enable", kExtensionUuid}, false, kDefaultCommandTimeout);
}

void bring_to_foreground(QWidget*) {}

bool wait_after_daemon_start() { return false; }

} // namespace lumivane

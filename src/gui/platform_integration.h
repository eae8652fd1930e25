#pragma once

class QWidget;

namespace lumivane {

// Windows: make the process per-monitor DPI aware. Elsewhere: nothing.
void make_process_dpi_aware();

// Elsewhere than on Windows: enable the companion GNOME Shell extension. On Windows: nothing.
void enable_companion_extension();

// Windows: bring the window to the foreground before the tray menu pops up. Elsewhere: nothing.
void bring_to_foreground(QWidget* window);

// Whether the daemon's start on this platform is followed by the one-second settle wait.
bool wait_after_daemon_start();

} // namespace lumivane

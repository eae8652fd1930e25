#!/usr/bin/env bash
# Starts the installed Lumivane for the current user. Usage: scripts/start.sh PREFIX
#
# With a user service manager the daemon runs as the systemd user unit lumivane.service,
# which this installs and enables; the dashboard then checks it and starts it when needed.
# Without one the daemon is started here in the background. The dashboard runs when there
# is a display; without one only the daemon runs.
set -euo pipefail
prefix="${1:-$HOME/.local}"
daemon="$prefix/bin/lumivane"
dashboard="$prefix/bin/lumivane-dashboard"
unit_source="$prefix/share/systemd/user/lumivane.service"
unit_dir="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/lumivane"

if [ ! -x "$daemon" ]; then
    echo "start.sh: $daemon is not installed" >&2
    exit 1
fi

have_display() { [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$dashboard" ]; }

if command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1; then
    mkdir -p "$unit_dir"
    # The unit runs the program checked above, whatever prefix the build was configured with.
    sed "s|^ExecStart=.*|ExecStart=$daemon|" "$unit_source" >"$unit_dir/lumivane.service"
    systemctl --user daemon-reload
    systemctl --user enable lumivane.service
    if have_display; then
        # A daemon already running picks up the newly installed program; the dashboard
        # starts it when it is not running.
        systemctl --user try-restart lumivane.service
        exec "$dashboard"
    fi
    systemctl --user restart lumivane.service
    if systemctl --user is-active --quiet lumivane.service; then
        echo "Lumivane is running as the systemd user unit lumivane.service."
        echo "Its log: journalctl --user -u lumivane.service"
    else
        echo "lumivane.service did not start; see journalctl --user -u lumivane.service" >&2
        exit 1
    fi
elif have_display; then
    # No service manager: a daemon that holds its lock counts as running for the dashboard.
    # The data folder and the log are the user's alone, as the daemon makes its own files.
    (umask 077 && mkdir -p "$data_dir" && touch "$data_dir/lumivane.log")
    nohup "$daemon" >>"$data_dir/lumivane.log" 2>&1 &
    exec "$dashboard"
else
    echo "No user service manager and no display here; running the daemon in the foreground (Ctrl+C stops it)."
    exec "$daemon"
fi

#!/usr/bin/env bash
# Starts the installed Lumivane for the current user. Usage: scripts/start.sh PREFIX
#
# With a user service manager the daemon runs as the systemd user unit lumivane.service,
# enabled so it starts with every session; without one it runs here in the foreground.
set -euo pipefail
prefix="${1:-$HOME/.local}"
daemon="$prefix/bin/lumivane"
unit_source="$prefix/share/systemd/user/lumivane.service"
unit_dir="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"

if [ ! -x "$daemon" ]; then
    echo "start.sh: $daemon is not installed" >&2
    exit 1
fi

if command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1; then
    mkdir -p "$unit_dir"
    # The unit runs the program checked above, whatever prefix the build was configured with.
    sed "s|^ExecStart=.*|ExecStart=$daemon|" "$unit_source" >"$unit_dir/lumivane.service"
    systemctl --user daemon-reload
    systemctl --user enable lumivane.service
    # restart, not start: a daemon already running picks up the newly installed program.
    systemctl --user restart lumivane.service
    if systemctl --user is-active --quiet lumivane.service; then
        echo "Lumivane is running as the systemd user unit lumivane.service."
        echo "Its log: journalctl --user -u lumivane.service"
    else
        echo "lumivane.service did not start; see journalctl --user -u lumivane.service" >&2
        exit 1
    fi
else
    echo "No user service manager here; running the daemon in the foreground (Ctrl+C stops it)."
    exec "$daemon"
fi

#!/usr/bin/env bash
# The extension in this machine's GNOME Shell: installed for a throw-away user folder and
# enabled, a headless shell started, a zenity window opened; then current_window.json, and a
# session row of the daemon reading it, must show that window (shell_session.sh).
#   tests/extension/test_gnome_shell.sh SOURCE_DIR LUMIVANE_PROGRAM
# Needs root (a private mount namespace hides systemd from the shell, which otherwise wants
# logind); exits 77, counted as skipped, when not root or when GNOME Shell is missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=shell_session.sh
source "$here/shell_session.sh"

# The shell runs here, with the environment that run_namespace exported.
in_shell=(env)

# Step 2, in a private mount namespace: no systemd, a private system bus, a fresh user.
bus_pid=""
run_namespace() {
    local work="$1" src="$2" daemon="$3"
    trap '[ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true' EXIT
    if [ -d /run/systemd ]; then
        mount -t tmpfs tmpfs /run/systemd
    fi
    bus_pid="$(dbus-daemon --session --address="unix:path=$work/system_bus" --fork --print-pid 2>/dev/null)"
    mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/run"
    chmod 700 "$work/run"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
    export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
    export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
    local status=0
    dbus-run-session -- bash "${BASH_SOURCE[0]}" --session "$work" "$src" "$daemon" 2>"$work/session.log" ||
        status=$?
    if [ "$status" -ne 0 ]; then
        show_log "$work/session.log"
    fi
    return "$status"
}

case "${1:-}" in
--namespace)
    run_namespace "$2" "$3" "$4"
    exit
    ;;
--session)
    # Step 3, inside the private session bus.
    run_session "$2" "$2" "$3" "$4" 'ENABLED|ACTIVE'
    exit
    ;;
esac

# Step 1: check what is needed, make the folder, enter the namespace.
check_start "for a private mount namespace" "$@"
if ! command -v gnome-shell >/dev/null; then
    echo "skipped: gnome-shell is not installed"
    exit 77
fi
need_tools gnome-extensions gsettings dbus-daemon dbus-run-session zenity unshare sqlite3
src="$(cd "$1" && pwd)"
daemon="$2"
[ -x "$daemon" ] || fail "no daemon program at $daemon"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivane-shell-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
timeout --kill-after=10 150 unshare --mount --propagation private --pid --fork --mount-proc \
    bash "${BASH_SOURCE[0]}" --namespace "$work" "$src" "$daemon"

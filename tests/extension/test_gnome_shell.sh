#!/usr/bin/env bash
# The extension in a real GNOME Shell: installed for a throw-away user folder and enabled, a
# headless shell started, a zenity window opened; then current_window.json, and a session
# row of the daemon reading it, must show that window.
#   tests/extension/test_gnome_shell.sh SOURCE_DIR LUMIVANE_PROGRAM
# Needs root (a private mount namespace hides systemd from the shell, which otherwise wants
# logind); exits 77, counted as skipped, when not root or when GNOME Shell is missing.
set -euo pipefail

skip=77
title="Lumivane shell test window"
hider_uuid="lumivane-test-hide-overview@lumivane.app"

# Messages go to standard output: standard error of the session carries the bus's chatter,
# which is kept in session.log and shown only when the test fails.
fail() {
    echo "FAIL: $*"
    exit 1
}

# wait_for SECONDS DESCRIPTION COMMAND...: runs COMMAND every 0.2 seconds until it succeeds.
wait_for() {
    local seconds="$1" what="$2" deadline
    shift 2
    deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "FAIL: no $what within $seconds seconds"
            return 1
        fi
        sleep 0.2
    done
}

# Stops a background process: TERM, then KILL when it has not ended within 5 seconds.
stop_process() {
    local pid="$1" i
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 25); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
}

show_log() {
    if [ -s "$1" ]; then
        echo "--- last lines of $(basename "$1")"
        tail -n 40 "$1"
    fi
}

# Processes that the EXIT traps stop.
shell_pid="" zenity_pid="" daemon_pid="" bus_pid=""

# Step 3, inside the private session bus: the shell, the window, the checks.
run_session() {
    local work="$1" src="$2" daemon="$3"
    local uuid state="$work/data/lumivane/current_window.json" database="$work/lumivane.db"
    uuid="$(sed -nE 's/^ *"uuid": *"([^"]+)".*/\1/p' "$src/extension/metadata.json")"
    trap 'for p in $zenity_pid $daemon_pid $shell_pid; do stop_process "$p"; done' EXIT

    bash "$src/scripts/install-extension.sh" >/dev/null
    install_hider "$work/data/gnome-shell/extensions/$hider_uuid" "$work/ready"
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.shell enabled-extensions "['$uuid', '$hider_uuid']"

    gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 >"$work/shell.log" 2>&1 &
    shell_pid=$!
    if ! wait_for 60 "shell start-up" shell_ready "$shell_pid" "$work/ready"; then
        show_log "$work/shell.log"
        return 1
    fi
    if ! gnome-extensions info "$uuid" | grep -Eq 'State: (ENABLED|ACTIVE)'; then
        gnome-extensions info "$uuid" || true
        show_log "$work/shell.log"
        fail "the extension is not running"
    fi
    [ ! -e "$state" ] || fail "current_window.json written while no window had the focus: $(cat "$state")"

    # The daemon reads the default current_window.json, the one in XDG_DATA_HOME.
    "$daemon" --database "$database" --interval 1 >"$work/daemon.log" 2>&1 &
    daemon_pid=$!

    GDK_BACKEND=wayland WAYLAND_DISPLAY=wayland-0 zenity --info --title="$title" --text="Lumivane" \
        >"$work/zenity.log" 2>&1 &
    zenity_pid=$!
    if ! wait_for 20 "current_window.json with the window's title" state_has_title "$state"; then
        [ -e "$state" ] && cat "$state"
        show_log "$work/zenity.log"
        show_log "$work/shell.log"
        return 1
    fi
    echo "current_window.json: $(cat "$state")"
    check_state "$state"

    # While the focus stays, the stamp moves on.
    local first
    first="$(stamp_of "$state")"
    wait_for 10 "refreshed stamp" stamp_differs "$state" "$first" || return 1
    check_state "$state"

    if ! wait_for 30 "session row with the window's title" session_recorded "$database"; then
        kill -0 "$daemon_pid" 2>/dev/null || echo "The daemon has ended."
        show_log "$work/daemon.log"
        sqlite3 -readonly "$database" "SELECT * FROM app_sessions;" || true
        return 1
    fi
    echo "session row: $(sessions "$database")"

    # The window gone, nothing has the focus: the file is left as it is.
    stop_process "$zenity_pid"
    zenity_pid=""
    sleep 1
    local last
    last="$(cat "$state")"
    sleep 4
    [ "$(cat "$state")" = "$last" ] || fail "current_window.json rewritten with nothing focused: $(cat "$state")"

    # Stopped, the daemon closes the window's session.
    kill -INT "$daemon_pid"
    wait_for 10 "daemon exit" process_ended "$daemon_pid" || return 1
    local status=0
    wait "$daemon_pid" || status=$?
    daemon_pid=""
    [ "$status" -eq 0 ] || {
        show_log "$work/daemon.log"
        fail "the daemon exited with $status"
    }
    sessions "$database" | grep -Eq "\|$title\|[^|]+Z\|[0-9]+$" ||
        fail "session not closed: $(sessions "$database")"
}

# One line per session: application|title|end|duration.
sessions() {
    sqlite3 -readonly -cmd ".timeout 2000" "$1" \
        "SELECT app_name, window_title, end_time, duration_seconds FROM app_sessions ORDER BY id;" 2>/dev/null
}

session_recorded() {
    [ -e "$1" ] && sessions "$1" | grep -Eiq "^[^|]*zenity[^|]*\|$title\|"
}

# Ended, or ended and not yet waited for (a zombie: state Z in /proc/PID/stat).
process_ended() {
    ! kill -0 "$1" 2>/dev/null || [ "$(sed -nE 's/^[0-9]+ \(.*\) (.).*/\1/p' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

shell_ready() {
    kill -0 "$1" 2>/dev/null || fail "gnome-shell ended during start-up"
    [ -e "$2" ]
}

state_has_title() {
    [ -e "$1" ] && grep -Fq "\"title\":\"$title\"" "$1"
}

stamp_of() {
    sed -nE 's/.*"timestamp":"([^"]+)".*/\1/p' "$1"
}

stamp_differs() {
    local now
    now="$(stamp_of "$1")"
    [ -n "$now" ] && [ "$now" != "$2" ]
}

# The file is what the daemon's reader accepts, for zenity's window, with a fresh UTC stamp.
check_state() {
    local text stamp age
    text="$(cat "$1")"
    [[ "$text" =~ ^\{\"app\":\"[^\"]+\",\"title\":\"$title\",\"timestamp\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z\"\}$ ]] ||
        fail "unexpected current_window.json: $text"
    grep -Fqi zenity "$1" || fail "application is not zenity's: $text"
    stamp="$(stamp_of "$1")"
    age=$(($(date -u +%s) - $(date -u -d "$stamp" +%s)))
    [ "$age" -ge -1 ] && [ "$age" -le 5 ] || fail "stamp $stamp is $age seconds old"
}

# A test-only extension that hides the overview, where the shell starts and where no window
# has the focus, once start-up completes, and then marks the shell ready.
install_hider() {
    local dir="$1" ready="$2" major
    major="$(gnome-shell --version | sed -nE 's/^GNOME Shell ([0-9]+).*/\1/p')"
    mkdir -p "$dir"
    cat >"$dir/metadata.json" <<EOF
{"uuid": "$hider_uuid", "name": "Hide the overview", "description": "Test only.", "shell-version": ["$major"]}
EOF
    local body
    body="$(
        cat <<EOF
    enable() {
        const done = () => {
            Main.overview.hide();
            GLib.file_set_contents('$ready', '');
        };
        if (Main.layoutManager._startingUp)
            this._id = Main.layoutManager.connect('startup-complete', done);
        else
            done();
    }

    disable() {
        if (this._id)
            Main.layoutManager.disconnect(this._id);
        this._id = null;
    }
EOF
    )"
    if [ "$major" -ge 45 ]; then
        cat >"$dir/extension.js" <<EOF
import GLib from 'gi://GLib';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class HideOverview extends Extension {
$body
}
EOF
    else
        cat >"$dir/extension.js" <<EOF
const GLib = imports.gi.GLib;
const Main = imports.ui.main;

class HideOverview {
$body
}

function init() {
    return new HideOverview();
}
EOF
    fi
}

# Step 2, in a private mount namespace: no systemd, a private system bus, a fresh user.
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
    run_session "$2" "$3" "$4"
    exit
    ;;
esac

# Step 1: check what is needed, make the folder, enter the namespace.
[ $# -eq 2 ] || {
    echo "usage: $0 SOURCE_DIR LUMIVANE_PROGRAM" >&2
    exit 2
}
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: needs root for a private mount namespace"
    exit $skip
fi
if ! command -v gnome-shell >/dev/null; then
    echo "skipped: gnome-shell is not installed"
    exit $skip
fi
for tool in gnome-extensions gsettings dbus-daemon dbus-run-session zenity unshare sqlite3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
src="$(cd "$1" && pwd)"
daemon="$2"
[ -x "$daemon" ] || fail "no daemon program at $daemon"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivane-shell-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
timeout --kill-after=10 150 unshare --mount --propagation private --pid --fork --mount-proc \
    bash "${BASH_SOURCE[0]}" --namespace "$work" "$src" "$daemon"

# shellcheck shell=bash
# The part of the real-shell tests that does not depend on where the shell runs: with the
# buses up, install the extension with the project's install script, start a headless shell,
# open a zenity window, and check current_window.json and the daemon's session row.
# Sourced by test_gnome_shell.sh (the machine's own shell) and test_gnome_shell_48.sh (a shell
# in a Debian 13 root); each sets the array in_shell first: the command that, followed by
# [NAME=VALUE...] COMMAND..., runs COMMAND in the shell's environment by exec (so that $! of
# a command started in the background is the command's own process).
# Messages go to standard output: standard error carries the bus's chatter, which the caller
# keeps in session.log and shows only when the test fails.

title="Lumivane shell test window"
hider_uuid="lumivane-test-hide-overview@lumivane.app"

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
    local pid="$1"
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 25); do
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

# check_start WHY ARGUMENTS...: the test's two arguments, and root (WHY: what for); a test
# that is not run as root is skipped.
check_start() {
    local why="$1"
    shift
    [ $# -eq 2 ] || {
        echo "usage: $0 SOURCE_DIR LUMIVANE_PROGRAM" >&2
        exit 2
    }
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: needs root $why"
        exit 77
    fi
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
    done
}

# Processes that the EXIT trap stops.
shell_pid="" zenity_pid="" daemon_pid=""

# run_session WORK SHELL_WORK SHELL_SOURCE DAEMON STATE_PATTERN
#   WORK         the test's folder (home, data, config, cache, run, logs), as this script sees it
#   SHELL_WORK   the same folder as the shell sees it
#   SHELL_SOURCE the source tree as the shell sees it (for the install script)
#   DAEMON       the daemon program, run here with WORK's data folder
#   STATE_PATTERN what `gnome-extensions info` must say of a running extension
run_session() {
    local work="$1" shell_work="$2" shell_src="$3" daemon="$4" running="$5"
    local uuid state="$work/data/lumivane/current_window.json" database="$work/lumivane.db"
    uuid="$(sed -nE 's/^ *"uuid": *"([^"]+)".*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../extension/metadata.json")"
    trap 'for p in $zenity_pid $daemon_pid $shell_pid; do stop_process "$p"; done' EXIT

    "${in_shell[@]}" bash "$shell_src/scripts/install-extension.sh" >"$work/install.log" 2>&1 || {
        show_log "$work/install.log"
        fail "the install script failed"
    }
    grep -Fq "$uuid" "$work/install.log" || fail "the install script said: $(cat "$work/install.log")"
    head -n 1 "$work/install.log"
    install_hider "$work/data/gnome-shell/extensions/$hider_uuid" "$shell_work/ready"
    "${in_shell[@]}" gsettings set org.gnome.shell disable-user-extensions false
    "${in_shell[@]}" gsettings set org.gnome.shell enabled-extensions "['$uuid', '$hider_uuid']"

    "${in_shell[@]}" gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 >"$work/shell.log" 2>&1 &
    shell_pid=$!
    if ! wait_for 60 "shell start-up" shell_ready "$shell_pid" "$work/ready"; then
        show_log "$work/shell.log"
        return 1
    fi
    local info
    info="$("${in_shell[@]}" gnome-extensions info "$uuid" 2>&1 || true)"
    if ! grep -Eq "State: ($running)\$" <<<"$info"; then
        echo "$info"
        show_log "$work/shell.log"
        fail "the extension is not running"
    fi
    echo "extension $(grep -E 'State:' <<<"$info" | tr -d ' ')"
    [ ! -e "$state" ] || fail "current_window.json written while no window had the focus: $(cat "$state")"

    # The daemon reads the default current_window.json, the one in XDG_DATA_HOME.
    XDG_DATA_HOME="$work/data" "$daemon" --database "$database" --interval 1 >"$work/daemon.log" 2>&1 &
    daemon_pid=$!

    "${in_shell[@]}" GDK_BACKEND=wayland WAYLAND_DISPLAY=wayland-0 zenity --info --title="$title" --text="Lumivane" \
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

    # While the focus stays, the file is rewritten with a new stamp.
    check_refresh "$state" 12 || return 1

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

    # What went wrong inside the extension without stopping it shows in the shell's log: an
    # error names the extension or one of its files, a failed write starts with "Lumivane:".
    local errors
    errors="$(grep -F -B 3 -e "$uuid" -e "Lumivane: " "$work/shell.log" || true)"
    [ -z "$errors" ] || fail "the shell logged for the extension:"$'\n'"$errors"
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

# The file is what the daemon's reader accepts, for zenity's window, with a fresh UTC stamp.
check_state() {
    local text stamp age
    text="$(cat "$1")"
    [[ "$text" =~ ^\{\"app\":\"[^\"]+\",\"title\":\"$title\",\"timestamp\":\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?Z\"\}$ ]] ||
        fail "unexpected current_window.json: $text"
    grep -Fqi zenity "$1" || fail "application is not zenity's: $text"
    stamp="$(stamp_of "$1")"
    age=$(($(date -u +%s) - $(date -u -d "$stamp" +%s)))
    [ "$age" -ge -1 ] && [ "$age" -le 5 ] || fail "stamp $stamp is $age seconds old"
}

# Microseconds since the epoch.
now_us() {
    local t="$EPOCHREALTIME"
    echo $((10#${t//[!0-9]/}))
}

# check_refresh STATE SECONDS: watches the file for SECONDS. The shell writes a burst at
# first (the window's title and application settle), so one new stamp proves nothing: every
# version must be fresh and well formed, a new stamp must come at least every 5 seconds (the
# extension's period is 3), and the stamps must move on with the clock.
check_refresh() {
    local state="$1" seconds="$2" start now last_change stamp first previous changes=0
    start="$(now_us)"
    last_change="$start"
    first="$(stamp_of "$state")"
    previous="$first"
    while now="$(now_us)" && [ $((now - start)) -lt $((seconds * 1000000)) ]; do
        stamp="$(stamp_of "$state")"
        if [ -n "$stamp" ] && [ "$stamp" != "$previous" ]; then
            check_state "$state"
            previous="$stamp"
            last_change="$now"
            changes=$((changes + 1))
        elif [ $((now - last_change)) -gt 5000000 ]; then
            fail "current_window.json not rewritten for 5 seconds while the window kept the focus (stamp $previous, $changes new stamps before)"
        fi
        sleep 0.2
    done
    local moved=$(($(date -u -d "$previous" +%s) - $(date -u -d "$first" +%s)))
    [ "$changes" -ge 3 ] && [ "$moved" -ge $((seconds - 6)) ] ||
        fail "only $changes new stamps in $seconds seconds, from $first to $previous"
    echo "refresh: $changes new stamps in $seconds seconds, last $previous"
}

# A test-only extension that hides the overview, where the shell starts and where no window
# has the focus, once start-up completes, and then marks the shell ready (READY as the shell
# sees it).
install_hider() {
    local dir="$1" ready="$2" major
    major="$("${in_shell[@]}" gnome-shell --version | sed -nE 's/^GNOME Shell ([0-9]+).*/\1/p')"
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

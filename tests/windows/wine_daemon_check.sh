#!/usr/bin/env bash
# Runs the cross-built daemon under Wine against real windows and checks what it records:
#   wine_daemon_check.sh <folder with lumivane.exe and windows_idle_probe.exe>
# Two Wine programs (Notepad and Registry Editor) in a private X server, switched by clicks
# (without a window manager a click is what makes a window Wine's foreground window):
#   - each switch gives a session row with the program's name and window title, and the next
#     row starts where the previous one ended;
#   - a second daemon exits 3 and leaves the first one running;
#   - an interrupt (Wine turns SIGINT into a console Ctrl+C) closes the open row and exits 0;
#   - a SIGKILL leaves one open row, which the next start closes at its last heartbeat;
#   - exe_paths.json holds both executables;
#   - the idle rule, with a 2-second limit through windows_idle_probe.exe.
# WINEPREFIX names the Wine prefix to use (made when missing); the Wine server of that prefix
# is restarted so that this run's X server is the one its windows use.
set -euo pipefail

bin="$(cd "${1:?usage: $0 <folder with lumivane.exe>}" && pwd)"
wine="${WINELOADER:-/usr/lib/wine/wine64}"
wineserver="${WINESERVER:-$(dirname "$wine")/wineserver}"
export WINELOADER="$wine" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEPREFIX="${WINEPREFIX:?set WINEPREFIX to the Wine prefix to use}"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivane-wine-XXXXXX")"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "wine_daemon_check: FAILED: $*" >&2
    for f in "$work"/*.out "$work"/*.err "$work"/*.log; do
        [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tr -d '\r' <"$f" >&2; }
    done
    exit 1
}
step() { echo "wine_daemon_check: $*"; }

# Runs a command until it succeeds, for up to $1 seconds.
within() {
    local limit="$1" end
    shift
    end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    step "making the Wine prefix $WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
fi
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# A private X server on a free display.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
within 10 test -s "$work/display" || fail "Xvfb did not start"
exec 3>&-
export DISPLAY=":$(head -n1 "$work/display")"
"$wineserver" -p

user="$(id -un)"
data="$WINEPREFIX/drive_c/users/$user/AppData/Local/lumivane"
db="$data/lumivane.db"
rm -rf "$data"

sql() { sqlite3 -bail -cmd ".timeout 2000" "$db" "$@"; }
window_of() { xdotool search --name "$1" 2>/dev/null | tail -n1 || true; }
has_window() { [ -n "$(window_of "$1")" ]; }

"$wine" notepad >"$work/notepad.log" 2>&1 &
pids+=($!)
"$wine" regedit >"$work/regedit.log" 2>&1 &
pids+=($!)
within 60 has_window '^Untitled - Notepad$' || fail "Notepad did not open"
within 60 has_window '^Registry Editor$' || fail "Registry Editor did not open"
notepad="$(window_of '^Untitled - Notepad$')"
regedit="$(window_of '^Registry Editor$')"
# Side by side, so each can be clicked. On a loaded machine the move can take a while to land, and
# a click before it lands hits whichever window lies on top: wait until both stand where asked.
xdotool windowsize "$notepad" 500 400 windowmove "$notepad" 50 50
xdotool windowsize "$regedit" 500 400 windowmove "$regedit" 700 50
at() {
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
    grep -qx "X=$2" <<<"$geometry" && grep -qx "Y=$3" <<<"$geometry"
}
within 20 at "$notepad" 50 50 || fail "Notepad did not move: $(xdotool getwindowgeometry "$notepad" 2>&1)"
within 20 at "$regedit" 700 50 || fail "Registry Editor did not move: $(xdotool getwindowgeometry "$regedit" 2>&1)"
sleep 0.5
click_notepad() { xdotool mousemove 300 250 click 1; }
click_regedit() { xdotool mousemove 950 250 click 1; }

# Starts a daemon named $1 in the background (output in $work/$1.out and .err); its pid in $daemon.
start_daemon() {
    : >"$work/$1.out"
    : >"$work/$1.err"
    "$wine" "$bin/lumivane.exe" --interval 0.2 --timeout 5 >"$work/$1.out" 2>"$work/$1.err" &
    daemon=$!
    pids+=("$daemon")
}
output() { tr -d '\r' <"$work/$1.out"; }
errors() { tr -d '\r' <"$work/$1.err"; }
started_count() { output "$1" | grep -c '^\[Lumivane\] Session started: ' || true; }
last_started() { output "$1" | grep '^\[Lumivane\] Session started: ' | tail -n1 | sed 's/^\[Lumivane\] Session started: //'; }
# Whether daemon $2 has started more than $1 sessions, the last of application $3.
started_after() { [ "$(started_count "$2")" -gt "$1" ] && [ "$(last_started "$2")" = "$3" ]; }
# Clicks with $1 and waits for daemon $2 to start a session of application $3. On a loaded
# machine Wine has been seen to drop a click before the window took the focus: up to three.
switch_to() {
    local before attempt
    before="$(started_count "$2")"
    for attempt in 1 2 3; do
        "$1"
        within 10 started_after "$before" "$2" "$3" && return 0
        step "no session of $3 after click $attempt"
    done
    fail "no session of $3 after the click"
}
logged() { output "$1" | grep -qxF "$2"; }
# Sends signal $1 to the daemon and expects exit code $2.
stop_daemon() {
    local code=0
    kill "-$1" "$daemon"
    { wait "$daemon"; } 2>/dev/null || code=$?
    [ "$code" -eq "$2" ] || fail "exit code $code after SIG$1, expected $2"
}

step "sessions follow the clicks"
click_regedit
start_daemon first
within 20 started_after 0 first regedit || fail "the daemon started no session of regedit"
switch_to click_notepad first notepad
switch_to click_regedit first regedit
switch_to click_notepad first notepad

step "a second daemon exits 3"
code=0
"$wine" "$bin/lumivane.exe" >"$work/second.out" 2>"$work/second.err" || code=$?
[ "$code" -eq 3 ] || fail "second daemon exit code $code"
[ "$(errors second)" = "[Lumivane] Lumivane tracker is already running. No second tracker instance was started." ] ||
    fail "second daemon said: $(errors second)"
kill -0 "$daemon" 2>/dev/null || fail "the first daemon stopped"

step "an interrupt closes the open row and exits 0"
stop_daemon INT 0
[ "$(sql "SELECT COUNT(*) FROM app_sessions WHERE end_time IS NULL")" = 0 ] || fail "a row was left open"
# The last three rows, in order, with the windows' own titles; each starts where the one before ended.
expected="notepad|Untitled - Notepad
regedit|Registry Editor
notepad|Untitled - Notepad"
actual="$(sql "SELECT app_name, window_title FROM (SELECT * FROM app_sessions ORDER BY id DESC LIMIT 3) ORDER BY id")"
[ "$actual" = "$expected" ] || fail "rows were:
$actual"
gaps="$(sql "SELECT COUNT(*) FROM app_sessions a JOIN app_sessions b ON b.id = a.id + 1 WHERE b.start_time <> a.end_time")"
[ "$gaps" = 0 ] || fail "$gaps rows do not start where the previous one ended"

step "exe_paths.json holds both executables"
paths="$(tr -d '\r' <"$data/exe_paths.json")"
grep -qF '"notepad": "C:\\windows\\system32\\notepad.exe"' <<<"$paths" || fail "exe_paths.json: $paths"
grep -qF '"regedit": "C:\\windows\\regedit.exe"' <<<"$paths" || fail "exe_paths.json: $paths"

step "a SIGKILL leaves one open row, which the next start closes at its last heartbeat"
start_daemon killed
within 20 started_after 0 killed notepad || fail "the daemon started no session of notepad"
sleep 1 # a few heartbeats
stop_daemon KILL 137
[ "$(sql "SELECT COUNT(*) FROM app_sessions WHERE end_time IS NULL")" = 1 ] || fail "not exactly one open row"
open_row="$(sql "SELECT id || ' ' || last_heartbeat_time FROM app_sessions WHERE end_time IS NULL")"
start_daemon recovered
within 20 logged recovered "[Lumivane] Recovered 1 stale session safely" || fail "no recovery line"
errors recovered | grep -q '^\[Lumivane\] Warning: Detected stale session gap from previous run$' ||
    fail "no stale-gap warning"
stop_daemon INT 0
[ "$(sql "SELECT id || ' ' || end_time FROM app_sessions WHERE id = ${open_row%% *}")" = "$open_row" ] ||
    fail "row ${open_row%% *} was not closed at its last heartbeat ${open_row#* }"

step "the idle rule, with a 2-second limit"
: >"$work/idle.out"
click_notepad
"$wine" "$bin/windows_idle_probe.exe" 2.0 >"$work/idle.out" 2>"$work/idle.err" &
probe=$!
pids+=("$probe")
# Input until the probe has seen a sample, however long its start takes; then none.
first_seen() { output idle | grep -q '^first: '; }
until first_seen || ! kill -0 "$probe" 2>/dev/null; do
    xdotool mousemove 300 250 mousemove 301 251
    sleep 0.1
done
code=0
{ wait "$probe"; } 2>/dev/null || code=$?
[ "$code" -eq 0 ] || fail "idle probe exit code $code"
output idle | grep -q '^first: state notepad | Untitled - Notepad$' || fail "first sample: $(output idle)"
idle_line="$(output idle | grep '^idle: ')"
[[ "$idle_line" =~ ^idle:\ User\ idle\ /\ AFK\ for\ ([0-9]+)\.[0-9]s$ ]] || fail "idle: $idle_line"
[[ "${BASH_REMATCH[1]}" -ge 2 && "${BASH_REMATCH[1]}" -lt 6 ]] || fail "idle after ${BASH_REMATCH[1]} s: $idle_line"

step "passed"

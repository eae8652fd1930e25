#!/usr/bin/env bash
# The extension's form for GNOME Shell 45 and later in a real GNOME Shell 48, which runs in a
# Debian 13 root (debian_root.sh; made on the first run, reused afterwards): installed there
# by the project's install script for a throw-away user folder and enabled, a headless shell
# started, a zenity window opened; then current_window.json, and a session row of the daemon
# (built here, run outside the root) reading it, must show that window (shell_session.sh).
#   tests/extension/test_gnome_shell_48.sh SOURCE_DIR LUMIVANE_PROGRAM
# The root defaults to /var/cache/lumivane-tests/debian13-gnome-shell; LUMIVANE_DEBIAN13_ROOT
# names another. Needs root (private mount and process namespaces, chroot); exits 77, counted
# as skipped, when not root or when the root is missing and cannot be made here.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=shell_session.sh
source "$here/shell_session.sh"
# shellcheck source=debian_root.sh
source "$here/debian_root.sh"

# Where the test's folder and the source tree appear inside the root.
inner_work=/tmp/work
inner_src=/tmp/source

# Step 2, in private mount and process namespaces: the root seen read-only (runs share it),
# with a fresh /run and /tmp, the test's folder and the source tree bound in, a private
# system bus and a session bus; then the session. Everything in the namespace ends with it.
run_namespace() {
    local root="$1" work="$2" src="$3" daemon="$4"
    mount --bind "$root" "$root"
    mount -o remount,bind,ro "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs -o mode=755 tmpfs "$root/run"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    mkdir "$root$inner_work" "$root$inner_src"
    mount --bind "$work" "$root$inner_work"
    mount --bind -o ro "$src" "$root$inner_src"
    mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/run"
    chmod 700 "$work/run"

    in_shell=(chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8
        HOME="$inner_work/home" XDG_DATA_HOME="$inner_work/data" XDG_CONFIG_HOME="$inner_work/config"
        XDG_CACHE_HOME="$inner_work/cache" XDG_RUNTIME_DIR="$inner_work/run"
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$inner_work/system_bus"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$inner_work/session_bus")
    local bus
    for bus in system_bus session_bus; do
        "${in_shell[@]}" dbus-daemon --session --address="unix:path=$inner_work/$bus" --fork \
            --print-pid >/dev/null
    done
    run_session "$work" "$inner_work" "$inner_src" "$daemon" ACTIVE
}

if [ "${1:-}" = --namespace ]; then
    run_namespace "$2" "$3" "$4" "$5" 2>"$3/session.log"
    exit
fi

# Step 1: check what is needed, find or make the root, make the folder, enter the namespace.
check_start "for private namespaces and chroot" "$@"
need_tools unshare chroot flock sqlite3
src="$(cd "$1" && pwd)"
daemon="$(realpath "$2")"
[ -x "$daemon" ] || fail "no daemon program at $2"
root="$(realpath -m "${LUMIVANE_DEBIAN13_ROOT:-/var/cache/lumivane-tests/debian13-gnome-shell}")"
status=0
open_debian_root "$root" || status=$?
[ "$status" -eq 0 ] || exit "$status"
major="$(chroot "$root" gnome-shell --version | sed -nE 's/^GNOME Shell ([0-9]+).*/\1/p')"
[ "${major:-0}" -ge 45 ] || fail "the root's GNOME Shell is not 45 or later: $(chroot "$root" gnome-shell --version)"
echo "$(chroot "$root" gnome-shell --version) in $root"

work="$(mktemp -d "${TMPDIR:-/tmp}/lumivane-shell48-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
status=0
timeout --kill-after=10 150 unshare --mount --propagation private --pid --fork --mount-proc \
    bash "${BASH_SOURCE[0]}" --namespace "$root" "$work" "$src" "$daemon" || status=$?
if [ "$status" -ne 0 ]; then
    show_log "$work/session.log"
fi
exit "$status"

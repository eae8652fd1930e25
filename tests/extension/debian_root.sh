# shellcheck shell=bash
# The Debian 13 (trixie) root that test_gnome_shell_48.sh runs GNOME Shell 48 in. It lives
# outside the source tree so that every checkout and every run shares one: made when missing
# (about 1.2 GB; debootstrap from the Debian mirror that apt uses here, then the shell's
# packages), marked finished only once that completed, reused afterwards.
#   source debian_root.sh; open_debian_root ROOT
# returns 0 with a finished root at ROOT and a shared lock on ROOT.lock held on descriptor 9
# for as long as this process and its children run (a root is only ever made or removed
# under the exclusive lock), 77 when it cannot be made here (no Debian mirror in apt's
# sources, or the mirror cannot be reached), 1 when making it failed.

debian_root_suite=trixie
debian_root_packages=(gnome-shell gjs dbus-daemon zenity libgl1-mesa-dri dconf-gsettings-backend)
# What the mark of a finished root holds: a root made with another recipe is made anew.
debian_root_recipe="$debian_root_suite minbase ${debian_root_packages[*]}"
debian_root_mark=.lumivane-root-finished

debian_root_finished() {
    [ -f "$1/$debian_root_mark" ] && [ "$(head -n 1 "$1/$debian_root_mark")" = "$debian_root_recipe" ]
}

# The mirror of the Debian archive that apt uses: the first "deb" source for a release suite
# (one without "-updates", "-security" and the like), from sources.list and sources.list.d,
# one-line and deb822 forms alike.
debian_mirror() {
    local files=() f
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ "${#files[@]}" -gt 0 ] || return 1
    awk '
        function flush(   n, u, s, i, j) {
            if (types ~ /(^| )deb( |$)/ && enabled != "no") {
                n = split(uris, u, " "); split(suites, s, " ")
                for (j in s) if (s[j] !~ /[-\/]/ && n > 0) { print u[1]; found = 1; exit }
            }
            types = uris = suites = enabled = ""
        }
        FNR == 1 { flush() }
        FILENAME ~ /\.sources$/ {
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^[ \t]*#/) next
            key = tolower($1); sub(/^[^:]*:[ \t]*/, "")
            if (key == "types:") types = $0
            else if (key == "uris:") uris = $0
            else if (key == "suites:") suites = $0
            else if (key == "enabled:") enabled = tolower($0)
            next
        }
        /^[ \t]*deb[ \t]/ {
            sub(/#.*/, ""); line = $0
            gsub(/\[[^]]*\]/, "", line)
            split(line, w, /[ \t]+/)
            k = (w[1] == "") ? 2 : 1
            if (w[k + 2] !~ /[-\/]/ && w[k + 2] != "") { print w[k + 1]; found = 1; exit }
        }
        END { if (!found) flush(); exit !found }
    ' "${files[@]}"
}

# Mount points at or under DIR in any process's view (mountinfo escapes blanks and backslashes
# in octal).
debian_root_mounts() {
    local dir
    dir="$(printf '%s' "$1" | sed -e 's/\\/\\134/g' -e 's/ /\\040/g' -e 's/\t/\\011/g')"
    cat /proc/[0-9]*/mountinfo 2>/dev/null |
        awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { print $5 }' | sort -u
}

# Run in a private mount namespace, so that nothing stays mounted in NEW when it stops.
debian_root_install() {
    local new="$1" mirror="$2"
    set -euo pipefail
    debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
        "$debian_root_suite" "$new" "$mirror"
    # A root cut short is never marked, so dpkg need not sync every file.
    echo force-unsafe-io >"$new/etc/dpkg/dpkg.cfg.d/lumivane-unsafe-io"
    mount -t proc proc "$new/proc"
    mount --rbind /dev "$new/dev"
    local in_root=(chroot "$new" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
        DEBIAN_FRONTEND=noninteractive)
    "${in_root[@]}" apt-get update -q
    "${in_root[@]}" apt-get install -y -q --no-install-recommends "${debian_root_packages[@]}"
    "${in_root[@]}" apt-get clean
    rm -rf "$new"/var/lib/apt/lists/*
    "${in_root[@]}" gnome-shell --version
    printf '%s\n' "$debian_root_recipe" >"$new/$debian_root_mark"
}

# Under the exclusive lock: removes a half-made root and makes the root.
debian_root_make() {
    local root="$1" new="$1.new" dir mounted mirror log="$1.log" start=$SECONDS
    # Made, but the run stopped before moving it into place.
    if debian_root_finished "$new" && [ -z "$(debian_root_mounts "$new")" ] && [ ! -e "$root" ]; then
        mv "$new" "$root"
        return 0
    fi
    for dir in "$new" "$root"; do
        [ -e "$dir" ] || continue
        mounted="$(debian_root_mounts "$dir")"
        if [ -n "$mounted" ]; then
            echo "FAIL: $dir is not finished, but something is mounted under it; not removing it:"
            echo "$mounted"
            return 1
        fi
        echo "Removing $dir: not a finished Debian 13 root of these packages"
        rm -rf --one-file-system "$dir"
    done
    command -v debootstrap >/dev/null || {
        echo "FAIL: debootstrap is missing (scripts/setup.sh installs it)"
        return 1
    }
    if ! mirror="$(debian_mirror)"; then
        echo "skipped: no Debian mirror in apt's sources to make the Debian 13 root from"
        return 77
    fi
    if ! wget -q -T 15 -t 2 -O /dev/null "${mirror%/}/dists/$debian_root_suite/InRelease"; then
        echo "skipped: the mirror $mirror cannot be reached (needed once, to make the Debian 13 root)"
        return 77
    fi
    echo "Making the Debian 13 root $root from $mirror (once: later runs reuse it)"
    if ! unshare --mount --propagation private \
        bash -c "$(declare -p debian_root_suite debian_root_packages debian_root_recipe debian_root_mark)
            $(declare -f debian_root_install); debian_root_install \"\$1\" \"\$2\"" make "$new" "$mirror" \
        >"$log" 2>&1; then
        tail -n 30 "$log"
        echo "FAIL: making the Debian 13 root failed (whole log in $log)"
        return 1
    fi
    mv "$new" "$root"
    echo "Made the Debian 13 root in $((SECONDS - start)) seconds: $(tail -n 1 "$log")"
    rm -f "$log"
}

open_debian_root() {
    local root="$1" status=0
    mkdir -p "$(dirname "$root")"
    exec 9>>"$root.lock"
    if ! flock -s -w 600 9; then
        echo "FAIL: $root.lock is still held after 10 minutes"
        return 1
    fi
    debian_root_finished "$root" && return 0
    flock -x -w 600 9 || {
        echo "FAIL: $root.lock is still held after 10 minutes"
        return 1
    }
    if ! debian_root_finished "$root"; then
        debian_root_make "$root" || status=$?
    fi
    # A finished root is never removed while a lock is held, so it stays while this one waits.
    flock -s 9
    [ "$status" -eq 0 ] || return "$status"
    debian_root_finished "$root" || {
        echo "FAIL: $root was made anew with another recipe by another run; run again"
        return 1
    }
}

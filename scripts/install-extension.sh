#!/usr/bin/env bash
# Installs Lumivane's companion GNOME Shell extension for the current user, in the form that
# the installed GNOME Shell loads: the ES-module form for GNOME Shell 45 and later, the older
# form for 43 and 44. Without a GNOME Shell to ask, the form for 45 and later is installed;
# run this again after installing GNOME Shell 43 or 44.
#   scripts/install-extension.sh [--form auto|esm|legacy]
# The extension goes to $XDG_DATA_HOME/gnome-shell/extensions/<uuid> (~/.local/share when
# XDG_DATA_HOME is not set), where GNOME Shell looks for the user's extensions. It still has
# to be enabled: `gnome-extensions enable <uuid>` (the dashboard does this at its start).
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
form=auto
while [ $# -gt 0 ]; do
    case "$1" in
    --form)
        form="${2:-}"
        shift 2 || true
        ;;
    *)
        echo "usage: $0 [--form auto|esm|legacy]" >&2
        exit 2
        ;;
    esac
done
case "$form" in
auto | esm | legacy) ;;
*)
    echo "usage: $0 [--form auto|esm|legacy]" >&2
    exit 2
    ;;
esac

uuid="$(sed -nE 's/^ *"uuid": *"([^"]+)".*/\1/p' "$top/extension/metadata.json")"
if ! [[ "$uuid" =~ ^[A-Za-z0-9._-]+@[A-Za-z0-9._-]+$ ]]; then
    echo "$0: no usable uuid in extension/metadata.json" >&2
    exit 1
fi

if [ "$form" = auto ]; then
    major="$(gnome-shell --version 2>/dev/null | sed -nE 's/^GNOME Shell ([0-9]+).*/\1/p' || true)"
    if [ -z "$major" ]; then
        form=esm
        echo "GNOME Shell not found: installing the extension's form for GNOME Shell 45 and later."
    elif [ "$major" -ge 45 ]; then
        form=esm
    else
        form=legacy
    fi
fi

data_home="${XDG_DATA_HOME:-}"
if [ -z "$data_home" ]; then
    data_home="$HOME/.local/share"
fi
extensions="$data_home/gnome-shell/extensions"
dest="$extensions/$uuid"
mkdir -p "$extensions"

# Build beside the destination, then swap it in, so a failed build leaves the old one.
staging="$(mktemp -d "$extensions/.$uuid.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
bash "$top/extension/build.sh" "$form" "$staging/$uuid"
chmod 755 "$staging/$uuid"
rm -rf "$dest"
mv "$staging/$uuid" "$dest"

echo "Installed the GNOME Shell extension $uuid ($form form) in $dest"
echo "Enable it with: gnome-extensions enable $uuid (on Wayland, log out and in first)"

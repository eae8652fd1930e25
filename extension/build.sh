#!/usr/bin/env bash
# Makes one installable form of the extension from the sources in src/.
#   extension/build.sh esm    OUT_DIR   GNOME Shell 45 and later (ES modules, as written)
#   extension/build.sh legacy OUT_DIR   GNOME Shell 43 and 44 (the `imports` object, init())
# OUT_DIR receives metadata.json (with the shell versions of that form) and the .js files.
set -euo pipefail

form="${1:-}"
out="${2:-}"
if [ "$form" != esm ] && [ "$form" != legacy ] || [ -z "$out" ]; then
    echo "usage: $0 esm|legacy OUT_DIR" >&2
    exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$out"

# Writes stdin to a file in one step, so a half-built form is never left behind.
put() {
    local target="$1" tmp
    tmp="$(mktemp "$target.XXXXXX")"
    cat >"$tmp"
    chmod 644 "$tmp"
    mv -f "$tmp" "$target"
}

# The shell versions of this form, taken from the list in metadata.json.
versions_line="$(grep -E '^ *"shell-version": *\[' "$here/metadata.json")"
picked=()
for v in $(grep -oE '"[0-9]+"' <<<"$versions_line" | tr -d '"'); do
    if { [ "$form" = legacy ] && [ "$v" -lt 45 ]; } || { [ "$form" = esm ] && [ "$v" -ge 45 ]; }; then
        picked+=("\"$v\"")
    fi
done
if [ "${#picked[@]}" -eq 0 ]; then
    echo "$0: metadata.json lists no shell version for the $form form" >&2
    exit 1
fi
list="$(IFS=,; echo "${picked[*]}" | sed 's/,/, /g')"
sed -E "s/^( *\"shell-version\": *)\[.*\]/\1[$list]/" "$here/metadata.json" | put "$out/metadata.json"

# ES modules to the older form: each import becomes a lookup in `imports`, exports become
# top-level `var`s and functions (what the `imports` object exposes), and the default class
# gets the init() that the older shells call.
to_legacy() {
    local file="$1" entry
    entry="$(sed -nE 's/^export default class ([A-Za-z_]+) extends Extension \{$/\1/p' "$file")"
    sed -E \
        -e "s#^import ([A-Za-z_]+) from 'gi://([A-Za-z]+)';\$#const \1 = imports.gi.\2;#" \
        -e "s#^import \\* as ([A-Za-z_]+) from 'resource:///org/gnome/shell/(ui|misc)/([A-Za-z]+)\\.js';\$#const \1 = imports.\2.\3;#" \
        -e "\#^import \\{Extension\\} from 'resource:///org/gnome/shell/extensions/extension\\.js';\$#d" \
        -e "s#^import \\{([^}]*)\\} from '\\./([a-z_]+)\\.js';\$#const {\1} = imports.misc.extensionUtils.getCurrentExtension().imports.\2;#" \
        -e 's#^export default class ([A-Za-z_]+) extends Extension \{$#class \1 {#' \
        -e 's#^export function #function #' \
        -e 's#^export const #var #' \
        -e 's#^export class ([A-Za-z_]+)#var \1 = class \1#' \
        "$file"
    if [ -n "$entry" ]; then
        printf '\n/* exported init */\nfunction init() {\n    return new %s();\n}\n' "$entry"
    fi
}

for src in "$here"/src/*.js; do
    name="$(basename "$src")"
    if [ "$form" = esm ]; then
        put "$out/$name" <"$src"
        continue
    fi
    converted="$(to_legacy "$src")"
    # A module form that the conversion does not know must fail the build, not the shell.
    if grep -nE '^(import|export)[ {*]' <<<"$converted" >&2; then
        echo "$0: $name: import or export that the legacy form cannot express" >&2
        exit 1
    fi
    printf '%s\n' "$converted" | put "$out/$name"
done

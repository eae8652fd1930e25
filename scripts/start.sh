#!/usr/bin/env bash
# Starts the installed daemon for the current user. Usage: scripts/start.sh PREFIX
set -euo pipefail
prefix="${1:-$HOME/.local}"
exec "$prefix/bin/lumivane"

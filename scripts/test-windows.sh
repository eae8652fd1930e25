#!/usr/bin/env bash
# The Windows daemon: cross-built with MinGW-w64 (statically), its tests run under Wine, then the
# daemon itself under Wine against real windows (tests/windows/wine_daemon_check.sh). The
# dashboard is not cross-built: there is no Qt for MinGW here.
#   scripts/test-windows.sh [ON|OFF]   warnings as errors (default OFF)
# Needs the packages that `scripts/setup.sh test` installs; the SQLite sources are fetched once
# with npm pack and kept in ~/.cache/lumivane.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="$(nproc 2>/dev/null || echo 4)"
werror="${1:-OFF}"
build="$top/build/windows"

export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No .NET or Internet Explorer installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

trap '"$WINESERVER" -k 2>/dev/null || true' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DLUMIVANE_DAEMON_ONLY=ON -DLUMIVANE_BUILD_BENCH=OFF -DLUMIVANE_WERROR="$werror" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$WINELOADER"
# The Wine prefix is made while the build runs.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINELOADER" wineboot -i >/dev/null 2>&1 &
    boot=$!
fi
cmake --build "$build" -j "$jobs"
if [ -n "${boot:-}" ]; then
    wait "$boot"
fi

# One Wine server for all test programs, so each starts in a fraction of a second. The first
# program of a session starts Wine's background services, which keep its output open: started
# here with its output elsewhere, they cannot hold up CTest's reading of a test's output.
# (A server of this prefix that already runs is used as it is.)
"$WINESERVER" -p 2>/dev/null || true
"$WINELOADER" cmd /c exit </dev/null >/dev/null 2>&1 || true
# Under heavy load Wine has been seen to fail a program's start (an exit after 10 ms with no
# output, once in about fifteen runs): a failing test runs again, up to three times in all.
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:3)

bash "$top/tests/windows/wine_daemon_check.sh" "$build/bin"

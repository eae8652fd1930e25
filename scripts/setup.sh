#!/usr/bin/env bash
# Sets Lumivane up on a fresh Debian 12 machine.
#   scripts/setup.sh run   install the packages, build, install for this user and start it
#   scripts/setup.sh test  install the packages, build and run every test
set -euo pipefail

mode="${1:-}"
case "$mode" in
run | test) ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="$(nproc 2>/dev/null || echo 4)"

# What the build and the programs need.
packages_build=(
    build-essential cmake ninja-build pkg-config
    libsqlite3-dev nlohmann-json3-dev libicu-dev
    qt6-base-dev qt6-svg-dev libgl-dev
    qt6-charts-dev libqt6opengl6-dev
    fonts-inter tzdata
    fonts-symbola fonts-noto-color-emoji
)
# What only the tests need.
packages_test=(
    libgtest-dev xvfb xauth gjs
    gnome-shell dbus-daemon dconf-gsettings-backend libgl1-mesa-dri zenity sqlite3 debootstrap
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 xdotool googletest unicode-data
)
# npm fetches the SQLite sources of the Windows build (data only); Node.js may bring its own.
if ! command -v npm >/dev/null 2>&1; then
    packages_test+=(npm)
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

install_packages() {
    local wanted=("$@") missing=()
    local p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

if [ "$mode" = run ]; then
    install_packages "${packages_build[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DLUMIVANE_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$HOME/.local"
    cmake --build build/release -j "$jobs"
    cmake --install build/release
    bash "$top/scripts/install-extension.sh"
    exec "$top/scripts/start.sh" "$HOME/.local"
fi

# test
install_packages "${packages_build[@]}" "${packages_test[@]}"
werror=OFF
if [ "${CI:-}" = true ]; then
    werror=ON
fi

# The daemon alone, without Qt: proves the daemon side needs none.
cmake -S . -B build/daemon-only -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVANE_DAEMON_ONLY=ON \
    -DBUILD_TESTING=OFF -DLUMIVANE_BUILD_BENCH=OFF -DLUMIVANE_WERROR="$werror"
cmake --build build/daemon-only -j "$jobs"

# Everything, with AddressSanitizer and UBSan, and the whole test suite; the programs link
# with the check for two classes of one name.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVANE_SANITIZE=ON -DLUMIVANE_ODR_CHECK=ON \
    -DLUMIVANE_WERROR="$werror"
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The tests labelled "last" run after the others: the first run of GNOME Shell 48's test makes
# its Debian 13 root, a few minutes of download and install.
status=0
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 300 -LE '^last$') || status=$?
(cd build/test && ctest --output-on-failure --timeout 300 -L '^last$') || status=$?

# The Windows daemon and its tests, cross-built and run under Wine.
bash "$top/scripts/test-windows.sh" "$werror" || status=$?
exit "$status"

#!/usr/bin/env bash
# Installs the Debian packages that a goal needs, only those that are missing.
# Usage: scripts/deps.sh run|test|cli|bench|windows|package-windows|package|test-package|fuzz [--list]
# With --list it only prints the goal's packages, one a line.
set -euo pipefail

run=(cmake make g++ qt6-base-dev qt6-qpa-plugins libgl-dev libcurl4-openssl-dev
     nlohmann-json3-dev libxcb1-dev ca-certificates fonts-dejavu-core)
# The accessibility test: a private session bus, the AT-SPI bus and a client that reads it.
# weston, xwayland and qt6-wayland: the card on a Wayland desktop, natively and through XWayland.
# orca and openbox: the card heard through a screen reader, given the focus by a window manager.
# tint2: a desktop panel that reserves a strip of the screen, under openbox.
test=("${run[@]}" libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 openssl xdotool x11-utils
      faketime dbus-daemon dbus-bin at-spi2-core python3-pyatspi weston xwayland qt6-wayland
      orca openbox tint2)
# The real CLI's test: npm fetches the CLI; unshare and ip make its network of loopback only.
cli=("${test[@]}" util-linux iproute2)
# fontconfig: fc-list, to count the fonts that the start-up benchmark meets.
bench=("${test[@]}" libxcb-damage0-dev pkg-config fontconfig)
# Windows: the host Qt gives the cross build its moc and rcc; dpkg-dev unpacks source packages.
windows=("${test[@]}" googletest g++-mingw-w64-x86-64 wine64 wine dpkg-dev ninja-build xz-utils)
# nsis: makensis for the Windows installer.
package_windows=("${windows[@]}" nsis)
# dpkg-dev and file: CPack asks dpkg-shlibdeps for the dependencies. icoutils: the desktop
# icons are taken from the .ico as the package is made.
package=("${run[@]}" dpkg-dev file icoutils)
test_package=("${package[@]}" lintian desktop-file-utils xvfb xauth xdotool x11-utils)
# libFuzzer and the sanitizers' runtimes for clang.
fuzz=("${run[@]}" clang libclang-rt-dev)

case "${1:-}" in
run) wanted=("${run[@]}") ;;
test) wanted=("${test[@]}") ;;
cli) wanted=("${cli[@]}") ;;
bench) wanted=("${bench[@]}") ;;
windows) wanted=("${windows[@]}") ;;
package-windows) wanted=("${package_windows[@]}") ;;
package) wanted=("${package[@]}") ;;
test-package) wanted=("${test_package[@]}") ;;
fuzz) wanted=("${fuzz[@]}") ;;
*) echo "usage: $0 run|test|cli|bench|windows|package-windows|package|test-package|fuzz [--list]" >&2; exit 2 ;;
esac
if [ "${2:-}" = --list ]; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Any npm will do, Debian's or one that came with another Node.js, whose package is not npm.
[ "$1" = cli ] && ! command -v npm >/dev/null && missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

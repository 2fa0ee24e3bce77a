#!/usr/bin/env bash
# The card built the way any CMake project is built: CMake's stock Release, no preset, with
# icotool out of the search path, as on a machine without the packaging tools. Any warning,
# CMake's or the compiler's, fails the run; so does an install that goes on without icotool
# or stops without naming the package that brings it.
# Usage: tests/construccion/cmake_sencillo.sh BUILD_FOLDER   (emptied first)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
b=$(realpath -m "$1")
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
source "$raiz/tests/paquete/comprobar.sh"

# A folder left from an earlier run would build nothing, and so show no warning.
rm -rf "$b"
# The search path as it is, less icotool: one folder of links, the first of each name winning.
# It is kept in the build folder, where CMake remembers the tools it found.
sin=$b/sin_icotool
mkdir -p "$sin"
IFS=: read -ra carpetas <<<"$PATH"
for ((i = ${#carpetas[@]} - 1; i >= 0; i--)); do
    [ -d "${carpetas[i]}" ] && find "${carpetas[i]}" -maxdepth 1 -mindepth 1 \
        -exec ln -sf -t "$sin" {} + 2>/dev/null
done
rm -f "$sin/icotool"
todo=$PATH
export PATH=$sin
comprobar "icotool is out of the search path" eval '! command -v icotool >/dev/null'

sin_avisos() { # what, log; the lines with a warning are shown
    ! grep -i -B2 -A6 'warning' "$2" | sed "s/^/  $1: /" | grep .
}
# Runs a command with its output in the log LOG, shown in part when the command fails.
en_registro() { # log, command...
    local registro=$trabajo/$1
    shift
    "$@" >"$registro" 2>&1 || { tail -n 40 "$registro"; return 1; }
}
comprobar "configures" en_registro configurar cmake -S "$raiz" -B "$b" -DCMAKE_BUILD_TYPE=Release
comprobar "configures with no warning" sin_avisos configure "$trabajo/configurar"
comprobar "builds the card" \
    en_registro construir cmake --build "$b" -j "${JOBS:-2}" --target tessaro paquete
comprobar "builds the card with no warning" sin_avisos build "$trabajo/construir"

instalar() { cmake --install "$b" --prefix "$trabajo/instalado" >"$trabajo/instalar" 2>&1; }
comprobar "installing without icotool fails" eval '! instalar'
comprobar "and names icoutils" grep -q icoutils "$trabajo/instalar"
PATH=$todo
comprobar "installing with icotool brings the icons" eval \
    'instalar && [ -f "$trabajo/instalado/share/icons/hicolor/48x48/apps/tessaro.png" ]'
resumen

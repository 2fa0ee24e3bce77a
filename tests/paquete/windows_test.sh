#!/usr/bin/env bash
# The Windows zip and installer as a user meets them, under wine in a fresh prefix of their own
# on the X server of DISPLAY: the zip's files, and the card started from the unpacked zip; then
# a silent install with the start-at-sign-in switch, its files, shortcuts and Apps & features
# entry, the card started from its Start-menu shortcut, and a silent uninstall that ends it and
# leaves nothing behind; then the same into a folder named on the command line, without the
# switch.
# Usage: tests/paquete/windows_test.sh FOLDER   (where make package-windows left them)
set -euo pipefail
carpeta=$(realpath "$1")
raiz=$(cd "$(dirname "$0")/../.." && pwd)
source "$raiz/tests/paquete/comprobar.sh"
version=$(sed -n 's/^project(tessaro VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
nombre=tessaro-$version-win64
zip=$carpeta/$nombre.zip
instalador=$carpeta/$nombre.exe
objdump=x86_64-w64-mingw32-objdump

trabajo=$(mktemp -d)
# No menu entries on this machine for the shortcuts that the installer makes.
export WINEPREFIX=$trabajo/wine WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
terminar() {
    wineserver -k 2>/dev/null || true
    rm -rf "$trabajo"
}
trap terminar EXIT
trap 'exit 1' INT TERM HUP

for f in "$zip" "$instalador"; do
    printf '%s: %s bytes (%s MiB)\n' "$(basename "$f")" "$(stat -c %s "$f")" \
        "$(awk -v b="$(stat -c %s "$f")" 'BEGIN { printf "%.1f", b / 1048576 }')"
done

# --- the zip ---------------------------------------------------------------------------------

programa="tessaro.exe icono.ico Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll
libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll imageformats/qico.dll"
esperados() { for f in $programa; do echo "$1$f"; done | sort; }
comprobar "the zip holds the card, its icon, the DLLs it loads and nothing else" \
    iguales zip "$(esperados "$nombre/bin/")" "$(python3 -c '
import sys, zipfile
print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))
' "$zip")"
python3 -m zipfile -e "$zip" "$trabajo/zip"
bin=$trabajo/zip/$nombre/bin

comprobar "the installer is a 64-bit Windows program" \
    grep -q 'file format pei-x86-64' <<<"$($objdump -f "$instalador")"
con_depuracion() {
    local f
    for f in "$bin"/*.exe "$bin"/*.dll "$bin"/*/*.dll; do
        $objdump -h "$f" | grep -q ' \.debug_' && echo "${f#"$bin"/}"
    done
    return 0
}
comprobar "every program file is stripped" iguales debug "" "$(con_depuracion)"

echo "starting wine in a fresh prefix"
wineboot -i
sistema=$WINEPREFIX/drive_c/windows/system32
# Each DLL that a program file imports is beside the card or one of Windows' own; the API
# sets (api-ms-*, ext-ms-*) are names that Windows' loader resolves, not files.
ausentes() {
    local f dll
    for f in "$bin"/*.exe "$bin"/*.dll "$bin"/*/*.dll; do
        for dll in $($objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p' |
            grep -viE '^(api|ext)-ms-'); do
            [ -n "$(find "$bin" "$sistema" -maxdepth 1 -iname "$dll" | head -n 1)" ] ||
                echo "${f#"$bin"/} needs $dll"
        done
    done
}
comprobar "every DLL that the card loads is in the zip or in Windows" iguales dlls "" "$(ausentes)"

# The card's windows, the X server's screen width, and where the card's window is.
tarjetas() { xdotool search --onlyvisible --name '^Tessaro - ORV$' 2>/dev/null || true; }
ancho=$(xdotool getdisplaygeometry | cut -d' ' -f1)
sitio() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X,$Y ${WIDTH}px"
}
# One card shows at its start place, 24 pixels from the top-right corner, 360 pixels wide.
ventana=
una_tarjeta() {
    ventana=$(tarjetas)
    [ -n "$ventana" ] && [ "$(wc -l <<<"$ventana")" -eq 1 ]
}
en_su_sitio() {
    if esperar una_tarjeta; then
        pasados=$((pasados + 1))
        echo "ok: $1: the card's window is shown"
        comprobar "$1: at its start place" iguales place "$((ancho - 360 - 24)),24 360px" \
            "$(sitio "$ventana")"
    else
        fallados=$((fallados + 1))
        echo "FAILED: $1: the card's window is shown"
    fi
}
sin_tarjeta() { [ -z "$(tarjetas)" ]; }

# No credentials in the fresh prefix: the card shows its message and asks nothing of the
# network. Asked to close, as the uninstaller asks it, it ends with status 0.
wine "$bin/tessaro.exe" &
tarjeta=$!
en_su_sitio "from the zip"
wine taskkill /IM tessaro.exe >/dev/null 2>&1 || true
estado=0
wait "$tarjeta" || estado=$?
comprobar "from the zip: asked to close, the card ends with status 0" iguales status 0 "$estado"

# --- the installer ---------------------------------------------------------------------------

ruta() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }
menu=$(ruta APPDATA)/Microsoft/Windows/Start\ Menu/Programs
# Wine spells the Startup folder StartUp.
inicio=$(find "$menu" -maxdepth 1 -type d -iname startup)
clave='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro'
# The value NAME of the Apps & features entry, as reg.exe prints it.
valor() { wine reg query "$clave" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
instalados() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }
# Wine writes its registry to the prefix's files when its server ends, once its last
# process has; a card that never ends fails the check.
rastros() {
    timeout 60 wineserver -w || echo "a process still runs"
    (cd "$WINEPREFIX" && grep -il tessaro ./*.reg; find drive_c -iname '*tessaro*') || true
}

# An install with NSIS's /S and the arguments ARGS, into the folder DIR (Windows path) that
# it should choose, checked, then removed again by its uninstaller. CON_INICIO says whether a
# Startup shortcut is expected. A card started from the Start menu runs during the uninstall.
instalar() {
    local que=$1 dir=$2 con_inicio=$3
    shift 3
    local u
    u=$(winepath -u "$dir")
    comprobar "$que: the silent install ends with status 0" wine "$instalador" /S "$@"
    comprobar "$que: the card, its DLLs and the uninstaller in $dir" iguales files \
        "$( (esperados bin/; echo Uninstall.exe) | sort)" "$(instalados "$u")"
    comprobar "$que: a Start-menu shortcut" test -f "$menu/Tessaro.lnk"
    # The link's hot key, at byte 0x40: the key, then its modifiers (2 Ctrl, 4 Alt).
    comprobar "$que: the shortcut's key is Ctrl+Alt+U" iguales "hot key" "55 06" \
        "$(od -An -tx1 -j64 -N2 "$menu/Tessaro.lnk" | xargs)"
    if [ "$con_inicio" = si ]; then
        comprobar "$que: a Startup shortcut" test -f "$inicio/Tessaro.lnk"
    else
        comprobar "$que: no Startup shortcut" test ! -e "$inicio/Tessaro.lnk"
    fi
    comprobar "$que: the Apps & features entry" iguales entry \
        "Tessaro $version Tessaro $dir\\bin\\tessaro.exe \"$dir\\Uninstall.exe\" $dir" \
        "$(valor DisplayName) $(valor DisplayVersion) $(valor Publisher) $(valor DisplayIcon) $(valor UninstallString) $(valor InstallLocation)"
    local kib
    kib=$(du -sk --apparent-size "$u" | cut -f1)
    comprobar "$que: the entry's size is the folder's ($kib KiB)" \
        test "$(($(valor EstimatedSize)))" -ge $((kib * 98 / 100)) -a \
        "$(($(valor EstimatedSize)))" -le $((kib * 102 / 100))

    wine start /unix "$menu/Tessaro.lnk"
    en_su_sitio "$que: from the Start menu"
    wine "$u/Uninstall.exe" /S
    # The uninstaller runs on from a copy of itself; the prefix's last process ends with it.
    comprobar "$que: the uninstaller ends the card" esperar sin_tarjeta
    comprobar "$que: the uninstall leaves no file, shortcut or registry entry" \
        iguales left "" "$(rastros)"
}

comprobar "before any install, the prefix names no Tessaro" iguales left "" "$(rastros)"
instalar "default folder" "$(wine cmd /c echo '%LOCALAPPDATA%\Programs\Tessaro' | tr -d '\r')" \
    si /STARTUP
instalar "chosen folder" 'C:\Apps\Tessaro' no '/D=C:\Apps\Tessaro'

resumen

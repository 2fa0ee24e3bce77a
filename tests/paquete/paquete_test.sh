#!/usr/bin/env bash
# The Debian package as a user meets it: its files and control fields, lintian, then installed
# with dpkg on this machine, the card started from /usr/bin/tessaro on the X server of DISPLAY,
# closed with Escape, and the package removed again, whatever happens in between.
# Usage: tests/paquete/paquete_test.sh PACKAGE.deb   (as root, or with sudo; needs an X server)
set -euo pipefail
deb=$(realpath "$1")
raiz=$(cd "$(dirname "$0")/../.." && pwd)
trabajo=$(mktemp -d)
trap 'rm -rf "$trabajo"' EXIT
source "$raiz/tests/paquete/comprobar.sh"

version=$(sed -n 's/^project(tessaro VERSION \([0-9.]*\).*/\1/p' "$raiz/CMakeLists.txt")
tamanos=$(icotool -l "$raiz/resources/icono.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n)

esperados() {
    cat <<EOF
-rw-r--r-- root/root ./usr/lib/tessaro/icono.ico
-rw-r--r-- root/root ./usr/share/applications/tessaro.desktop
-rw-r--r-- root/root ./usr/share/doc/tessaro/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tessaro/copyright
-rw-r--r-- root/root ./usr/share/man/man1/tessaro.1.gz
-rwxr-xr-x root/root ./usr/lib/tessaro/tessaro
lrwxrwxrwx root/root ./usr/bin/tessaro -> ../lib/tessaro/tessaro
EOF
    for t in $tamanos; do
        echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${t}x$t/apps/tessaro.png"
    done
}

# Every entry but the folders, as mode, owner, path and link target; folders apart.
contenido=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {$3 = $4 = $5 = ""; print}' | tr -s ' ')
comprobar "files, modes and the link in the package" \
    iguales files "$(esperados | sort)" "$(echo "$contenido" | sort)"
comprobar "every folder is root's and 0755" \
    iguales folders "" "$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')"
comprobar "no maintainer scripts" \
    iguales control "./control ./md5sums" "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | xargs)"

campo() { dpkg-deb -f "$deb" "$1"; }
comprobar "name, version, architecture and section" iguales fields \
    "tessaro $version $(dpkg --print-architecture) utils" \
    "$(campo Package) $(campo Version) $(campo Architecture) $(campo Section)"
# Versioned libraries only come from dpkg-shlibdeps; the plugin and the CA bundle are named.
depende=$(campo Depends)
for d in 'libqt6widgets6 (>= ' 'libcurl4 (>= ' 'libc6 (>= ' 'qt6-qpa-plugins' 'ca-certificates'; do
    comprobar "depends on $d" grep -qF "$d" <<<"$depende"
done

# The Wayland plugin is offered, not required: the package installs where X11 alone runs.
comprobar "suggests qt6-wayland" iguales suggests "qt6-wayland" "$(campo Suggests)"
comprobar "neither depends on nor recommends qt6-wayland" \
    iguales wayland "" "$({ campo Depends; campo Recommends; } | grep -F qt6-wayland)"

comprobar "lintian reports no error" lintian --fail-on error "$deb"

dpkg-deb -x "$deb" "$trabajo/raiz"
comprobar "the desktop entry is valid" \
    desktop-file-validate "$trabajo/raiz/usr/share/applications/tessaro.desktop"
comprobar "the desktop entry is a Utility" \
    grep -qx 'Categories=Utility;' "$trabajo/raiz/usr/share/applications/tessaro.desktop"
for t in $tamanos; do
    comprobar "the ${t}x$t icon is a PNG of that size" grep -q "PNG image data, $t x $t," \
        <<<"$(file "$trabajo/raiz/usr/share/icons/hicolor/${t}x$t/apps/tessaro.png")"
done

if [ "$fallados" -ne 0 ]; then
    resumen
    exit 1
fi

# Installing and removing.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if dpkg-query -W -f='${Status}' tessaro 2>/dev/null | grep -q ' installed$'; then
    echo "a tessaro package is installed already; remove it first (dpkg -r tessaro)" >&2
    exit 1
fi
tarjeta=
terminar() {
    [ -z "$tarjeta" ] || kill "$tarjeta" 2>/dev/null || true
    "${sudo[@]}" dpkg -r tessaro >/dev/null 2>&1 || true
    rm -rf "$trabajo"
}
trap terminar EXIT
trap 'exit 1' INT TERM HUP

"${sudo[@]}" dpkg -i "$deb"
comprobar "/usr/bin/tessaro leads to the program beside its icon" \
    iguales link /usr/lib/tessaro/tessaro "$(readlink -f /usr/bin/tessaro)"

mkdir "$trabajo/casa"
HOME=$trabajo/casa /usr/bin/tessaro &
tarjeta=$!
# Ended, or ended and not yet waited for.
acabada() {
    local e=
    [ -r "/proc/$tarjeta/stat" ] && read -r _ _ e _ <"/proc/$tarjeta/stat"
    [ -z "$e" ] || [ "$e" = Z ]
}
buscar() {
    ventana=$(xdotool search --all --onlyvisible --pid "$tarjeta" --name '^Tessaro - ORV$' 2>/dev/null)
}
if esperar buscar; then
    pasados=$((pasados + 1))
    echo "ok: the card's window is shown"
    # Qt hands the window manager one picture per size in the .ico it found beside the program.
    iconos=$(xprop -id "$ventana" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \1):.*/\1/p' | sort -n)
    comprobar "the window carries the icon at its sizes" iguales icon "$tamanos" "$iconos"
    # The press closes the window, so sending the release fails: xdotool's own status says nothing.
    xdotool key --window "$ventana" Escape 2>/dev/null || true
    comprobar "Escape ends the card" esperar acabada
else
    fallados=$((fallados + 1))
    echo "FAILED: the card's window is shown"
fi
acabada || kill "$tarjeta"
estado=0
wait "$tarjeta" || estado=$?
tarjeta=
comprobar "the card's exit status is 0" iguales status 0 "$estado"

"${sudo[@]}" dpkg -r tessaro
quedan=$(for f in /usr/bin/tessaro /usr/lib/tessaro /usr/share/applications/tessaro.desktop \
    /usr/share/doc/tessaro /usr/share/man/man1/tessaro.1.gz \
    /usr/share/icons/hicolor/*/apps/tessaro.png; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || echo "$f"
done)
comprobar "removing the package leaves none of its files" iguales left "" "$quedan"
comprobar "the package is gone from dpkg's list" \
    iguales state "" "$(dpkg-query -W -f='${Status}' tessaro 2>/dev/null | grep -v not-installed || true)"

resumen

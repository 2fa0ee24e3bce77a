#!/usr/bin/env bash
# A desktop's set of fonts for the start-up benchmark, kept apart from the system's so that no
# test sees them: Debian's Noto and Liberation fonts unpacked into DIR, beside the system's own.
# Prints the fontconfig file that adds them. Usage: scripts/fuentes_escritorio.sh DIR
set -euo pipefail
dir=$(mkdir -p "$1" && cd "$1" && pwd)
paquetes=(fonts-noto-core fonts-liberation2)
if [ ! -e "$dir/listo" ]; then
    rm -rf "$dir/debs" "$dir/raiz"
    mkdir -p "$dir/debs" "$dir/raiz"
    bajar() { (cd "$dir/debs" && apt-get download -q "${paquetes[@]}") >&2; }
    bajar || { apt-get update -q >&2 && bajar; }
    for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$dir/raiz"; done
    cat > "$dir/fonts.conf" <<FIN
<?xml version="1.0"?>
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$dir/raiz/usr/share/fonts</dir>
  <cachedir>$dir/cache</cachedir>
</fontconfig>
FIN
    touch "$dir/listo"
fi
echo "$dir/fonts.conf"

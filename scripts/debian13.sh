#!/usr/bin/env bash
# `make test` in a Debian 13 root made with debootstrap from this machine's own package mirror.
# The root is kept between runs (TESSARO_RAIZ_CACHE) with the packages it has installed; one
# that fails its check is made again. Each run builds a fresh copy of the work tree there.
# Usage: scripts/debian13.sh [jobs]
set -euo pipefail
yo=$(realpath "$0")
cd "$(dirname "$yo")/.."
jobs=${1:-$(nproc)}
suite=trixie
cache=${TESSARO_RAIZ_CACHE:-/var/cache/tessaro}
raiz=$cache/debian13
marca=$raiz/.tessaro-raiz

[ "$(id -u)" -eq 0 ] || exec sudo -E bash "$yo" "$@"

# The first archive URI that the machine's apt sources name, security's aside.
espejo() {
    local f fuentes=()
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && fuentes+=("$f")
    done
    [ ${#fuentes[@]} -gt 0 ] || return 0
    awk '/^URIs:/ { for (i = 2; i <= NF; i++) print $i }
         /^deb / { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' \
        "${fuentes[@]}" | awk '!/-security/ && !hecho { print; hecho = 1 }'
}

# Made to the end, Debian 13, and with no package left half installed.
valida() {
    [ -f "$marca" ] && grep -q '^VERSION_ID="13"' "$raiz/etc/os-release" 2>/dev/null &&
        [ -z "$(chroot "$raiz" dpkg --audit 2>&1)" ]
}

hacer_raiz() {
    local uri nueva=$cache/debian13.nueva
    uri=$(espejo)
    [ -n "$uri" ] || { echo "No package mirror in the machine's apt sources." >&2; exit 1; }
    echo "Making a Debian 13 root from $uri"
    command -v debootstrap >/dev/null ||
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q debootstrap
    if findmnt -rno TARGET | grep -q "^$cache/"; then
        echo "Something is mounted under $cache: not removing it." >&2
        exit 1
    fi
    rm -rf "$nueva" "$raiz"
    # What debootstrap mounts in the root goes with its own mount namespace, however it ends.
    unshare --mount --propagation private -- debootstrap --variant=minbase "$suite" "$nueva" "$uri"
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite" \
        >"$nueva/etc/apt/sources.list.d/debian.sources"
    rm -f "$nueva/etc/apt/sources.list"
    date -u >"$nueva/.tessaro-raiz"
    mv "$nueva" "$raiz"
}

# In the mount namespace of its own that the run below makes: whatever is mounted there goes
# with it, however the run ends; the mounts are also undone on the way out.
montados=()
desmontar() {
    local i
    for ((i = ${#montados[@]} - 1; i >= 0; i--)); do umount -l "${montados[i]}" || true; done
}
montar() {
    mount "$@"
    montados+=("${*: -1}")
}
en_la_raiz() {
    chroot "$raiz" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        bash -c "cd /srv/tessaro && $1"
}
dentro() {
    trap desmontar EXIT
    montar -t proc proc "$raiz/proc"
    montar -t sysfs sys "$raiz/sys"
    montar --bind /dev "$raiz/dev"
    montar --bind /dev/pts "$raiz/dev/pts"
    montar -t tmpfs -o mode=1777 tmpfs "$raiz/dev/shm"
    montar -t tmpfs -o mode=1777 tmpfs "$raiz/tmp"
    mkdir -p "$raiz/srv/tessaro"
    montar -t tmpfs tmpfs "$raiz/srv/tessaro"
    cp -L --remove-destination /etc/resolv.conf "$raiz/etc/resolv.conf"
    git ls-files -z --cached --others --exclude-standard |
        tar --null -T - -cf - | tar -xf - -C "$raiz/srv/tessaro"
    # The packages from the mirror first; then the suites with loopback alone, as here.
    en_la_raiz "bash scripts/deps.sh test"
    unshare -n -- bash -c 'ip link set lo up && "$@"' - bash "$yo" "$jobs" --en-la-raiz \
        "make test JOBS=$jobs"
}

case "${2:-}" in
--dentro) dentro; exit ;;
--en-la-raiz) en_la_raiz "$3"; exit ;;
esac

mkdir -p "$cache"
exec 9>"$cache/debian13.lock"
flock 9
valida || hacer_raiz
unshare --mount --propagation private -- bash "$yo" "$jobs" --dentro

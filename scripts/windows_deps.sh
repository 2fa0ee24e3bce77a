#!/usr/bin/env bash
# The Windows libraries that the cross build links against, made from Debian's own source
# packages: Qt (Core, Gui, Widgets, Test, the windows platform and ico image plugins) and a
# static libcurl with Schannel. Each is kept under
# ${XDG_CACHE_HOME:-~/.cache}/tessaro, keyed by its source version and this script, and made
# again only when either changes.
#
# Usage: scripts/windows_deps.sh [QT_ARCHIVE]
#   QT_ARCHIVE  a prebuilt of the same Qt build, unpacked instead of building Qt (about
#               50 minutes on two cores)
# Prints the CMake initial-cache file that points the cross build at them.
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tessaro
firma=$(sha256sum "$0" | cut -c1-12)
jobs=${JOBS:-2}
objetivo=x86_64-w64-mingw32
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

decir() { echo "windows_deps: $*" >&2; }

mkdir -p "$cache"
# Two work trees on one machine share the cache: one builds, the other waits for it.
exec 9>"$cache/.candado"
flock 9

# --- Debian's source packages, through an apt configuration of our own ---------------------

apt_dir=$cache/apt
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt_dir/fuentes"
          -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Cache::pkgcache=
          -o Dir::Cache::srcpkgcache= -o "APT::Sandbox::User=$(id -un)")

# The system's own package sources, as deb-src entries.
escribir_fuentes() {
    local lista partes f
    eval "$(apt-config shell lista Dir::Etc::sourcelist/f partes Dir::Etc::sourceparts/d)"
    rm -rf "$apt_dir/fuentes"
    mkdir -p "$apt_dir/fuentes" "$apt_dir/lists/partial"
    for f in "$lista" "$partes"*.list; do
        [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done >"$apt_dir/fuentes/sistema.list"
    for f in "$partes"*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/fuentes/$(basename "$f")"
    done
    return 0
}

# The lists are fetched again after a week; without the network the old ones serve.
actualizar_listas() {
    if [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -7 2>/dev/null)" ]; then
        return
    fi
    escribir_fuentes
    decir "fetching the source package lists"
    if ! apt-get "${apt_opts[@]}" -q update >&2; then
        [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*')" ] ||
            { decir "cannot fetch the source package lists"; exit 1; }
        decir "using the source package lists of an earlier run"
    fi
}

# The version of a source package that apt-get source would take.
version() {
    apt-get "${apt_opts[@]}" -qq source --print-uris "$1" 2>/dev/null |
        sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" | head -n 1
}

# Unpacks the source package $1 at version $2 into the folder $3, Debian's patches applied.
extraer() {
    local descargas=$cache/descargas/$1_$2
    mkdir -p "$descargas"
    if [ ! -f "$descargas/$1_$2.dsc" ]; then
        decir "downloading the $1 $2 source package"
        (cd "$descargas" && apt-get "${apt_opts[@]}" -q source --download-only "$1=$2" >&2)
    fi
    rm -rf "$3"
    mkdir -p "$(dirname "$3")"
    dpkg-source -x "$descargas/$1_$2.dsc" "$3" >&2
}

# --- the cross toolchain ---------------------------------------------------------------------

# The same one for every library; Qt's own toolchain file later chains to this copy.
escribir_toolchain() {
    mkdir -p "$(dirname "$1")"
    cat >"$1" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $objetivo-gcc-posix)
set(CMAKE_CXX_COMPILER $objetivo-g++-posix)
set(CMAKE_RC_COMPILER $objetivo-windres)
set(CMAKE_AR /usr/bin/$objetivo-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/$objetivo-gcc-ranlib-posix CACHE FILEPATH "")
list(APPEND CMAKE_FIND_ROOT_PATH /usr/$objetivo)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

# Builds the CMake project in $1 into $2, the prefix $3, with the options that follow.
cmake_cruzado() {
    local fuente=$1 obra=$2 prefijo=$3
    shift 3
    nice -n 10 cmake -S "$fuente" -B "$obra" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$prefijo/share/tessaro/mingw-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefijo" "$@" >&2
    nice -n 10 cmake --build "$obra" -j "$jobs" >&2
    nice -n 10 cmake --install "$obra" >&2
}

# Makes the prefix $1 with the function $2 (and its arguments), aside first, so that a
# broken build never leaves a prefix that looks finished.
hacer() {
    local destino=$1
    shift
    [ -d "$destino" ] && return
    rm -rf "$destino.nuevo" "$cache/obra"
    "$@" "$destino.nuevo"
    rm -rf "$cache/obra"
    mv "$destino.nuevo" "$destino"
}

# --- the libraries ---------------------------------------------------------------------------

construir_curl() {
    local version=$1 prefijo=$2
    decir "building libcurl $version for Windows (a few minutes)"
    extraer curl "$version" "$cache/obra/curl"
    escribir_toolchain "$prefijo/share/tessaro/mingw-w64.cmake"
    # Schannel alone, HTTP alone; no CA bundle path of this machine written into it.
    cmake_cruzado "$cache/obra/curl" "$cache/obra/curl-build" "$prefijo" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
        -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBSSH=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

construir_qt() {
    local version=$1 prefijo=$2
    decir "building Qt $version for Windows (about 50 minutes on two cores)"
    extraer qt6-base "$version" "$cache/obra/qtbase"
    escribir_toolchain "$prefijo/share/tessaro/mingw-w64.cmake"
    # The dfsg source has no wintab, which tablet events need. The host's Qt of the same
    # version gives moc, rcc and the other build tools.
    cmake_cruzado "$cache/obra/qtbase" "$cache/obra/qtbase-build" "$prefijo" \
        -DBUILD_SHARED_LIBS=ON -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$multiarch/cmake" -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_pkg_config=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DINPUT_opengl=no \
        -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF \
        -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_jpeg=OFF -DFEATURE_freetype=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_directwrite=ON -DFEATURE_style_fusion=ON -DFEATURE_style_windows=ON \
        -DFEATURE_style_windowsvista=ON
}

desempaquetar_qt() {
    local archivo=$1 prefijo=$2
    decir "unpacking the prebuilt Qt $archivo"
    mkdir -p "$prefijo"
    tar -xJf "$archivo" -C "$prefijo" --strip-components=1
}

# --- main ------------------------------------------------------------------------------------

actualizar_listas
v_curl=$(version curl)
[ -n "$v_curl" ] || { decir "no curl source package in the lists"; exit 1; }
curl_dir=$cache/curl-$v_curl-$firma
hacer "$curl_dir" construir_curl "$v_curl"

if [ -n "${1:-}" ]; then
    qt_dir=$cache/qt-$(sha256sum "$1" | cut -c1-12)-$firma
    hacer "$qt_dir" desempaquetar_qt "$(realpath "$1")"
else
    v_qt=$(version qt6-base)
    [ -n "$v_qt" ] || { decir "no qt6-base source package in the lists"; exit 1; }
    qt_dir=$cache/qt-$v_qt-$firma
    hacer "$qt_dir" construir_qt "$v_qt"
fi

ajustes=$cache/windows-$(basename "$qt_dir")-$(basename "$curl_dir").cmake
cat >"$ajustes" <<EOF
set(CMAKE_TOOLCHAIN_FILE "$qt_dir/lib/cmake/Qt6/qt.toolchain.cmake" CACHE FILEPATH "")
set(QT_HOST_PATH "/usr" CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR "/usr/lib/$multiarch/cmake" CACHE PATH "")
set(TESSARO_WINDOWS_DEPS "$curl_dir" CACHE STRING "")
set(TESSARO_QT_DIR "$qt_dir" CACHE PATH "")
EOF
echo "$ajustes"

#!/usr/bin/env bash
# What `make run` configures and builds, on this machine as it would be with only the run
# packages: every file under /usr of the packages that only the tests bring is hidden by an
# overlay in a mount namespace of the run's own, so that a look-up of one fails here even
# where all are installed. Run as root.
# Usage: tests/construccion/solo_ejecutar.sh
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
source "$raiz/tests/paquete/comprobar.sh"

if [ -z "${TESSARO_OCULTOS:-}" ]; then
    exec env TESSARO_OCULTOS=1 unshare -m --propagation private -- bash "$0" "$@"
fi
trabajo=$(mktemp -d)
mount -t tmpfs tmpfs "$trabajo"
mkdir "$trabajo/arriba" "$trabajo/w"
bash "$raiz/scripts/deps.sh" run --list >"$trabajo/run"
bash "$raiz/scripts/deps.sh" test --list >"$trabajo/test"
ocultos=$(python3 -I -S "$raiz/tests/construccion/ocultar.py" "$trabajo/arriba" \
    "$trabajo/run" "$trabajo/test")
echo "hidden: $ocultos"
mount -t overlay overlay -o "lowerdir=/usr,upperdir=$trabajo/arriba,workdir=$trabajo/w" /usr

comprobar "GoogleTest is hidden" eval '[ ! -e /usr/include/gtest/gtest.h ]'
comprobar "libfaketime is hidden" eval '! find /usr/lib -name "libfaketime*" | grep -q .'
comprobar "Xvfb is hidden" eval '! command -v Xvfb >/dev/null'
comprobar "the compiler is not" eval 'command -v g++ >/dev/null && command -v cmake >/dev/null'
registro=$trabajo/construir
rm -f "$raiz/build/run/tessaro"
construir() { make -C "$raiz" build >"$registro" 2>&1 || { tail -n 40 "$registro"; return 1; }; }
comprobar "make run configures and builds the card" construir
comprobar "and the card is there" eval '[ -x "$raiz/build/run/tessaro" ]'
resumen

#!/usr/bin/env bash
# The whole card as a screen reader meets it on Linux: the accessibility bus of at-spi2-core,
# the card with Qt's AT-SPI bridge on against the local HTTPS server answering the README's
# four-bar document, and lector.py reading and using the card over AT-SPI.
# Usage, on an X server: dbus-run-session -- bash lector_test.sh TESSARO_PRUEBA CERTIFICADOS
set -euo pipefail

prueba=$1
certificados=$2
aqui=$(cd "$(dirname "$0")" && pwd)

. "$aqui/lector_comun.sh"
casa_de_prueba
bus_accesible
servidor_de_uso

# Debian's own Python, which has the bindings, whatever python3 comes first on the path. The
# card starts once the client listens.
/usr/bin/python3 -I "$aqui/lector.py" "$casa" "$casa/peticiones" "$casa/listo" &
lector=$!
pids+=("$lector")
for _ in $(seq 100); do [ -e "$casa/listo" ] && break; sleep 0.1; done
HOME=$casa QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$prueba" "https://localhost:$puerto/api/oauth/usage" "$certificados/ca.pem" &
tarjeta=$!
pids+=("$tarjeta")
estado=0
wait "$lector" || estado=$?
# The client closed the card through its close button.
fin=0
for _ in $(seq 50); do kill -0 "$tarjeta" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$tarjeta" 2>/dev/null; then
    echo "the card is still running after its close button was pressed" >&2
    fin=1
else
    wait "$tarjeta" || fin=$?
fi
[ "$fin" -eq 0 ] || { echo "the card ended with status $fin" >&2; estado=1; }
exit "$estado"

#!/usr/bin/env bash
# Usage documents shaped as the service has been seen to send them, read over AT-SPI as a
# screen reader reads the card: the local HTTPS server answers them one query after another,
# and lecturas.py moves the card on with its refresh button and checks what each one says.
# Usage, on an X server: dbus-run-session -- bash lecturas_test.sh TESSARO_PRUEBA CERTIFICADOS
set -euo pipefail

prueba=$1
certificados=$2
aqui=$(cd "$(dirname "$0")" && pwd)

. "$aqui/lector_comun.sh"
casa_de_prueba
bus_accesible
mkdir -p "$casa/.claude"
printf '{"claudeAiOauth": {"accessToken": "prueba"}}' >"$casa/.claude/.credentials.json"
/usr/bin/python3 -I -B "$aqui/lecturas.py" documentos "$casa/respuestas.json"
python3 -I -S "$aqui/../support/servidor_https.py" --cert "$certificados/servidor.pem" \
    --key "$certificados/servidor.key" --answers "$casa/respuestas.json" \
    --log "$casa/peticiones" >"$casa/puerto" &
pids+=($!)
for _ in $(seq 100); do [ -s "$casa/puerto" ] && break; sleep 0.1; done
puerto=$(head -1 "$casa/puerto")

/usr/bin/python3 -I -B "$aqui/lecturas.py" leer "$casa/peticiones" "$casa/listo" &
lector=$!
pids+=("$lector")
for _ in $(seq 100); do [ -e "$casa/listo" ] && break; sleep 0.1; done
HOME=$casa QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$prueba" "https://localhost:$puerto/api/oauth/usage" "$certificados/ca.pem" &
pids+=($!)
wait "$lector"

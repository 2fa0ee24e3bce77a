#!/usr/bin/env bash
# The whole card as a screen reader meets it on Linux: the accessibility bus of at-spi2-core,
# the card with Qt's AT-SPI bridge on against the local HTTPS server answering the README's
# four-bar document, and lector.py reading and using the card over AT-SPI.
# Usage, on an X server: dbus-run-session -- bash lector_test.sh TESSARO_PRUEBA CERTIFICADOS
set -euo pipefail

prueba=$1
certificados=$2
aqui=$(cd "$(dirname "$0")" && pwd)
casa=$(mktemp -d)
pids=()
terminar() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$casa"
}
trap terminar EXIT

# Asking for the bus by name would start a second launcher: wait for its owner instead.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
tiene_dueno() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
for _ in $(seq 100); do tiene_dueno && break; sleep 0.1; done
tiene_dueno || { echo "the accessibility bus did not start" >&2; exit 1; }

mkdir -p "$casa/.claude"
printf '{"claudeAiOauth": {"accessToken": "prueba"}}' >"$casa/.claude/.credentials.json"
# Resets a little over a whole number of minutes ahead, so that the countdowns read in words
# stay put while the test runs.
dentro() { date -u -d "@$(($(date +%s) + $1 + 50))" +%Y-%m-%dT%H:%M:%SZ; }
cat >"$casa/uso.json" <<EOF
{"five_hour": {"utilization": 42.7, "resets_at": "$(dentro $((3 * 3600 + 24 * 60)))"},
 "seven_day": {"utilization": 78.3, "resets_at": "$(dentro $((69 * 3600)))"},
 "seven_day_sonnet": {"utilization": 12, "resets_at": "$(dentro $((69 * 3600)))"},
 "seven_day_opus": {"utilization": 91.4, "resets_at": "$(dentro $((41 * 60)))"}}
EOF

python3 -I -S "$aqui/../support/servidor_https.py" --cert "$certificados/servidor.pem" \
    --key "$certificados/servidor.key" --body-file "$casa/uso.json" \
    --log "$casa/peticiones" >"$casa/puerto" &
pids+=($!)
for _ in $(seq 100); do [ -s "$casa/puerto" ] && break; sleep 0.1; done
puerto=$(head -1 "$casa/puerto")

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

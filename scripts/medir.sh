#!/usr/bin/env bash
# The real card as a user runs it, measured from outside:
#  1. started 10 times (an empty home folder, so no query goes out), in turn with two plain Qt
#     windows, with the machine's fonts and then with a desktop's: the median time from exec
#     to the window mapped and to its first paint, watched on the X server;
#  2. run for MINUTES with a token, against the local HTTPS test server answering every query
#     with a four-bar usage document: CPU per minute and per query, peak RSS, and the private
#     dirty memory after the first minute and at the end.
# Usage: scripts/medir.sh BUILD_DIR [MINUTES]   (a bench build: BUILD_DIR/tessaro and
# BUILD_DIR/bench/tessaro_arranque, BUILD_DIR/tests/tessaro_prueba). Needs an X server.
set -euo pipefail
build=${1:-build/bench}
minutos=${2:-5}
raiz=$(cd "$(dirname "$0")/.." && pwd)
servidor_py=$raiz/tests/support/servidor_https.py
dir=$(mktemp -d)
servidor='' tarjeta=''
trap 'kill $servidor $tarjeta 2>/dev/null || true; rm -rf "$dir"' EXIT

mkdir -p "$dir/vacia"
# Qt wants a runtime folder of the user's own, as a desktop session gives it.
mkdir -m 700 "$dir/xdg"
export XDG_RUNTIME_DIR=$dir/xdg
# The card, then a plain Qt window of its size with nothing in it and one with a line of text.
arrancar() {
    HOME=$dir/vacia "$build/bench/tessaro_arranque" 10 "$build/tessaro" \
        -- "$build/bench/tessaro_minima" -- "$build/bench/tessaro_minima" texto
}
echo "start, with the machine's fonts ($(fc-list | wc -l) files):"
arrancar
fuentes=$(bash "$raiz/scripts/fuentes_escritorio.sh" "$build/fuentes")
FONTCONFIG_FILE=$fuentes fc-list > /dev/null # fontconfig's cache, made before the timing
echo "start, with a desktop's fonts ($(FONTCONFIG_FILE=$fuentes fc-list | wc -l) files):"
FONTCONFIG_FILE=$fuentes arrancar

ms_cpu() { awk -v t="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / t)}' "/proc/$1/stat"; }
kib() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
sucia() { awk '$1 == "Private_Dirty:" {print $2}' "/proc/$1/smaps_rollup"; }
# CPU time of each thread alive now, in microseconds, as "id time" lines.
hilos() {
    for t in /proc/"$1"/task/*; do
        ns=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
        echo "${t##*/} $((ns / 1000))"
    done
}
peticiones() { wc -l < "$dir/peticiones" 2>/dev/null || echo 0; }

python3 -I -S "$servidor_py" --make-certs "$dir/certs"
# The system's certificates besides the test CA, in a folder named by their hashes as the
# system keeps them, so that the store costs what it costs the card in use.
mkdir "$dir/cas"
cp "$dir/certs/ca.pem" "$dir/cas/prueba.pem"
for c in /etc/ssl/certs/*.pem; do ln -s "$(readlink -f "$c")" "$dir/cas/"; done
openssl rehash "$dir/cas"
cat > "$dir/cuerpo" <<'EOF'
{"five_hour": {"utilization": 42.7, "resets_at": "2099-03-01T15:24:10Z"},
 "seven_day": {"utilization": 78.3, "resets_at": "2099-03-04T09:00:00Z"},
 "seven_day_sonnet": {"utilization": 12, "resets_at": "2099-03-04T09:00:00Z"},
 "seven_day_opus": {"utilization": 91.4, "resets_at": "2099-03-01T12:41:00Z"}}
EOF
python3 -I -S "$servidor_py" --cert "$dir/certs/servidor.pem" --key "$dir/certs/servidor.key" \
    --body-file "$dir/cuerpo" --keep-alive 100000 --log "$dir/peticiones" > "$dir/puerto" &
servidor=$!
for _ in $(seq 100); do [ -s "$dir/puerto" ] && break; sleep 0.1; done
puerto=$(head -1 "$dir/puerto")

mkdir -p "$dir/casa/.claude"
echo '{"claudeAiOauth": {"accessToken": "medida"}}' > "$dir/casa/.claude/.credentials.json"
# A program file just written counts as dirty memory until it reaches the disk.
sync
HOME=$dir/casa "$build/tests/tessaro_prueba" "https://localhost:$puerto/api/oauth/usage" \
    "$dir/cas" &
tarjeta=$!
# Samples fall between two queries, which start about a minute apart.
sleep 70
if ! kill -0 "$tarjeta" 2>/dev/null; then
    echo "the card did not stay up (is another copy holding its port?)" >&2
    exit 1
fi
cpu1=$(ms_cpu $tarjeta) sucia1=$(sucia $tarjeta) q1=$(peticiones)
hilos $tarjeta > "$dir/hilos1"
sleep $(((minutos - 1) * 60))
cpu2=$(ms_cpu $tarjeta) sucia2=$(sucia $tarjeta) q2=$(peticiones)
hilos $tarjeta > "$dir/hilos2"
# What the threads alive at both samples used; the rest went to the query workers, which end
# with their query.
vivos=$(awk 'NR == FNR {antes[$1] = $2; next} $1 in antes {s += $2 - antes[$1]} END {print int(s / 1000)}' \
    "$dir/hilos1" "$dir/hilos2")
consultas=$((q2 - q1))
conexiones=$(grep -o '"connection": [0-9]*' "$dir/peticiones" | sort -u | wc -l)
minutos_medidos=$((minutos - 1))
echo "card with a token for $minutos min, $q2 queries on $conexiones connection(s):"
echo "  CPU $(((cpu2 - cpu1) / minutos_medidos)) ms per minute" \
    "(minutes 1 to $minutos, $consultas queries; CPU counted in $((1000 / $(getconf CLK_TCK))) ms steps)"
if [ "$consultas" -gt 0 ]; then
    echo "  CPU per query $(((cpu2 - cpu1 - vivos) / consultas)) ms (the query workers' share)"
fi
echo "  peak RSS $(kib $tarjeta VmHWM) KiB, RSS $(kib $tarjeta VmRSS) KiB, threads $(kib $tarjeta Threads)"
echo "  private dirty $sucia1 KiB after 1 min, $sucia2 KiB after $minutos min" \
    "(growth $((sucia2 - sucia1)) KiB)"

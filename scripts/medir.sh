#!/usr/bin/env bash
# Memory and CPU of the running card while it idles on its one-second redraw. The card runs
# with an empty home folder (no token, so nothing goes to the network); start-up is left out
# of the CPU figure. Usage: scripts/medir.sh [program] [seconds]
set -euo pipefail
programa=${1:-build/bench/tessaro}
segundos=${2:-30}
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT

cpu_ms() { awk -v t="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / t)}' "/proc/$1/stat"; }
kib() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

HOME=$casa "$programa" &
pid=$!
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
    echo "the card did not stay up (is another copy holding its port?)" >&2
    exit 1
fi
antes=$(cpu_ms "$pid")
sleep "$segundos"
despues=$(cpu_ms "$pid")
echo "idle card: RSS $(kib "$pid" VmRSS) KiB, peak RSS $(kib "$pid" VmHWM) KiB," \
    "threads $(kib "$pid" Threads), CPU $((despues - antes)) ms over ${segundos} s of redraws"
kill "$pid"

#!/usr/bin/env bash
# Runs tests/cli/cli_real.py for each release at once, each in network and mount namespaces and
# on an X server of its own, and prints each one's report whole when it ends.
# Usage: tests/cli/matriz.sh PROGRAM CLI_DIR VERSION ...
set -uo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
programa=$1 dir=$2
shift 2
raiz=$([ "$(id -u)" -eq 0 ] || echo --map-root-user)
salidas=$(mktemp -d)
trap 'rm -rf "$salidas"' EXIT
pids=()
for v in "$@"; do
    unshare $raiz --net --mount -- xvfb-run -a -s "-screen 0 1920x1080x24" \
        python3 "$aqui/cli_real.py" "$programa" "$dir/$v/node_modules/.bin" \
        >"$salidas/$v" 2>&1 &
    pids+=($!)
done
fallo=0
i=0
for v in "$@"; do
    wait "${pids[$i]}" || fallo=1
    cat "$salidas/$v"
    i=$((i + 1))
done
exit $fallo

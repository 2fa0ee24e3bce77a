#!/usr/bin/env bash
# Runs each fuzz program of a build for RUNS inputs (or SECONDS, when given and not 0), starting
# from the seeds in fuzz/semillas, and prints the count and speed of each. Any crash, leak,
# sanitizer report, broken property or input slower than a second fails it.
# Usage: scripts/fuzz.sh BUILD_DIR RUNS [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 runs=$2 segundos=${3:-0}
limite=(-runs="$runs")
[ "$segundos" -gt 0 ] && limite=(-max_total_time="$segundos")
export UBSAN_OPTIONS=print_stacktrace=1

for objetivo in barras credenciales reinicio respuesta; do
    corpus=$build/corpus/$objetivo
    registro=$build/fuzz_$objetivo.log
    mkdir -p "$corpus"
    # The corpus that grows lives in the build; the seeds are only read.
    if ! "$build/fuzz/fuzz_$objetivo" "${limite[@]}" -timeout=1 -max_len=4096 \
        -dict=fuzz/json.dict -print_final_stats=1 -artifact_prefix="$build/fuzz_$objetivo-" \
        "$corpus" "fuzz/semillas/$objetivo" >"$registro" 2>&1; then
        tail -n 40 "$registro"
        echo "fuzz_$objetivo: FAILED (whole log in $registro; the input is saved beside it)"
        exit 1
    fi
    hechos=$(sed -n 's/^stat::number_of_executed_units: *//p' "$registro")
    ritmo=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$registro")
    tiempo=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$registro")
    printf '%-13s %10d inputs %8d inputs/s %6d s\n' "$objetivo" "$hechos" "$ritmo" "$tiempo"
done

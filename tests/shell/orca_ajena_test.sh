#!/usr/bin/env bash
# The screen-reader test beside another Orca of the same user, as a developer's own screen
# reader runs: it must say so and end as skipped (77), and that Orca must go on. A stand-in
# stands for it: a process named orca, which is what Orca itself looks for.
# Usage: bash orca_ajena_test.sh ORCA_TEST.sh ITS ARGUMENTS...
set -euo pipefail

carpeta=$(mktemp -d)
cp "$(command -v sleep)" "$carpeta/orca"
"$carpeta/orca" 120 &
otra=$!
trap 'kill "$otra" 2>/dev/null || true; rm -rf "$carpeta"' EXIT

estado=0
salida=$(dbus-run-session -- bash "$@" 2>&1) || estado=$?
if [ "$estado" -ne 77 ]; then
    printf 'ended with status %s, not 77 (skipped):\n%s\n' "$estado" "$salida" >&2
    exit 1
fi
grep -q "another Orca runs in this session (process $otra)" <<<"$salida" ||
    { printf 'it did not say why:\n%s\n' "$salida" >&2; exit 1; }
kill -0 "$otra" 2>/dev/null || { echo "the other Orca was stopped" >&2; exit 1; }
echo "$salida"
echo "the other Orca goes on"

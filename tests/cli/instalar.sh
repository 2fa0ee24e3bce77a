#!/usr/bin/env bash
# Installs one pinned release of the Claude Code CLI into DIR (DIR/node_modules/.bin/claude)
# with npm ci from tests/cli/versiones/VERSION, unless DIR already holds an install of that
# very lock file.
# Usage: tests/cli/instalar.sh VERSION DIR
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
fuente="$aqui/versiones/$1"
dir=$2
hecho="$dir/node_modules/.instalado-de"
if cmp -s "$fuente/package-lock.json" "$hecho" && [ -x "$dir/node_modules/.bin/claude" ]; then
    exit 0
fi
mkdir -p "$dir"
cp "$fuente/package.json" "$fuente/package-lock.json" "$aqui/.npmrc" "$dir/"
# The package's install script puts the native program for this system in place.
(cd "$dir" && npm ci --no-audit --no-fund)
"$dir/node_modules/.bin/claude" --version
cp "$fuente/package-lock.json" "$hecho"

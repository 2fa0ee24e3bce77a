#!/usr/bin/env bash
# Installs the pinned Claude Code CLI into DIR (DIR/node_modules/.bin/claude) with npm ci,
# unless DIR already holds an install of this very lock file.
# Usage: tests/cli/instalar.sh DIR
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
dir=$1
hecho="$dir/node_modules/.instalado-de"
if cmp -s "$aqui/package-lock.json" "$hecho" && [ -x "$dir/node_modules/.bin/claude" ]; then
    exit 0
fi
mkdir -p "$dir"
cp "$aqui/package.json" "$aqui/package-lock.json" "$aqui/.npmrc" "$dir/"
# The package's install script puts the native program for this system in place.
(cd "$dir" && npm ci --no-audit --no-fund)
"$dir/node_modules/.bin/claude" --version
cp "$aqui/package-lock.json" "$hecho"

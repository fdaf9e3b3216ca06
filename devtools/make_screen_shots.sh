#!/usr/bin/env bash
# Regenerates the pictures in docs/screens/ from the program's own code: scripted sessions on a
# generated base of 250 messages (seed 1), the screen they end on rendered as SVG.
set -euo pipefail
cd "$(dirname "$0")/.."
bash devtools/install_deps.sh
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPAPYRON_TESTS=OFF >/dev/null
cmake --build build-release -j"$jobs" --target make_base screen_shots >/dev/null
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
build-release/make_base "$base" 250 1 >/dev/null
# The program looks in the current directory first: run where no message files are.
(cd "$base/.." && "$OLDPWD/build-release/screen_shots" "$base" "$OLDPWD/docs/screens")

#!/usr/bin/env bash
# Builds PAPYRON and runs it on a demo message base kept in demo/ (ignored by git).
set -euo pipefail
cd "$(dirname "$0")/.."
bash devtools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAPYRON_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
mkdir -p demo
if [ ! -s demo/pcplus.hdr ] && [ -x build/make_base ]; then
    build/make_base demo 250 1
fi
PCPLUS="$PWD/demo" exec build/papyron

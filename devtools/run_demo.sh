#!/usr/bin/env bash
# Builds PAPYRON and runs it on a demo message base kept in demo/ (ignored by git).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Installing the Debian packages the build needs, where any is missing..."
bash devtools/install_deps.sh
log=build/demo-build.log
mkdir -p build
echo "Building PAPYRON in build/ (about 2 minutes the first time; the log: $log)..."
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPAPYRON_TESTS=OFF &&
    cmake --build build -j"$(nproc)"; } >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "run_demo.sh: the build failed; the whole log is $log" >&2
    exit 1
fi
mkdir -p demo
if [ ! -s demo/pcplus.hdr ] && [ -x build/make_base ]; then
    echo "Making a demo message base of 250 messages in demo/..."
    build/make_base demo 250 1 >/dev/null
fi
echo "Starting papyron on demo/ (Q quits)."
sleep 1
PCPLUS="$PWD/demo" exec build/papyron

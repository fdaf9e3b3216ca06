#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing; with "bench", the
# benchmarks; with "package", the Debian package) PAPYRON needs.
# As root it installs what is missing; otherwise it prints the apt-get line to run.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev scdoc libcli11-dev nlohmann-json3-dev libre2-dev)
packaging=(dpkg-dev file lintian)
if [ "${1:-}" = "test" ]; then
    # clang and libclang-rt-dev are the distribution's default clang and its runtimes (the
    # sanitizers and libFuzzer for the fuzzers), whichever version that is.
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev tmux strace clang libclang-rt-dev)
    packages+=("${packaging[@]}" man-db zsh clang-format mutt)  # zsh: its completion file is parsed; mutt reads our mbox
    # The end-to-end test in real terminal emulators on a virtual X server, and the
    # descriptions of the terminal types the key test reads.
    packages+=(xvfb xfonts-base xdotool xterm rxvt-unicode stterm ncurses-term)
fi
if [ "${1:-}" = "package" ]; then
    packages+=("${packaging[@]}")
fi
if [ "${1:-}" = "bench" ]; then
    packages+=(libbenchmark-dev hyperfine strace time)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run this first:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null

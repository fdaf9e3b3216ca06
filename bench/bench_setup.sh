# Sourced first by each benchmark script: what follows runs from the top of the tree, with the
# packages the benchmarks need installed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash devtools/install_deps.sh bench

# build_release BUILD_DIR MAX_JOBS TARGET [CMAKE_OPTION...]: a Release build without the tests,
# on at most MAX_JOBS jobs; an empty TARGET builds everything.
build_release() {
    local build=$1 jobs target=$3
    jobs=$(nproc)
    [ "$jobs" -gt "$2" ] && jobs=$2
    shift 3
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" -DPAPYRON_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$jobs" ${target:+--target "$target"} >/dev/null
}

#!/usr/bin/env bash
# Builds the Debian package, papyron_VERSION_ARCH.deb, and checks it with lintian.
# Usage: make_package.sh [BUILD_DIR]   (default build-package; reusing one keeps it quick)
# The build is its own: Release, Debian's hardening flags, no sanitizers, no tests; CPack
# strips the programs. The build is quiet (its log in BUILD_DIR/build.log, named when it
# fails); the package's path is the last line printed, on its own. Fails on a lintian error.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build-package}")
bash devtools/install_deps.sh package
jobs=${PAPYRON_JOBS:-$(nproc)}
[ "$jobs" -gt 6 ] && jobs=6

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
mkdir -p "$build"
log=$build/build.log
echo "Building the package in $build (the log: $log)..." >&2
built() {
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DPAPYRON_SANITIZE=OFF -DPAPYRON_TESTS=OFF -DPAPYRON_BENCH=OFF -DPAPYRON_FUZZ=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
        cmake --build "$build" -j"$jobs" --target package_contents &&
        rm -f "$build"/papyron_*.deb &&
        (cd "$build" && cpack)
}
if ! built >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "make_package.sh: the build failed; the whole log is $log" >&2
    exit 1
fi
deb=$(ls "$build"/papyron_*.deb)

# Errors fail the build; warnings and the rest are shown (each one is explained in the notes).
lintian --fail-on error --display-info "$deb" >&2
echo "$deb"

#!/usr/bin/env bash
# The Debian package end to end: devtools/make_package.sh builds it (in a Release build dir
# kept inside this build dir, so a rerun is quick) with no lintian error or warning; its
# contents are exactly the programs, their pages and the documents, the programs stripped;
# its fields carry the version and the dependencies computed from the programs; dpkg installs
# it into a scratch root (or dpkg-deb unpacks it there) and the installed program starts on a
# generated base in tmux and quits; dpkg removes it again without a trace.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/tmux_lib.sh"
e2e_setup "$@"
source_dir=$(realpath "$here/../..")
for tool in dpkg-deb dpkg-shlibdeps lintian scdoc file; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

# The build: at most four jobs, so that it leaves room for the other tests.
package_build=$build/package-release
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
PAPYRON_JOBS=$jobs bash "$source_dir/devtools/make_package.sh" "$package_build" \
    >"$work/build.log" 2>"$work/lintian.log" || {
    cat "$work/build.log" "$work/lintian.log" >&2
    fail "make_package.sh failed"
}
deb=$(tail -n 1 "$work/build.log")
[ "$(wc -l <"$work/build.log")" = 1 ] || fail "make_package.sh printed more than the package's path: $(cat "$work/build.log")"
[ -f "$deb" ] || fail "no package at '$deb'"
if grep -E '^[EW]: ' "$work/lintian.log"; then fail "lintian has errors or warnings"; fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$package_build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "papyron_${version}_${arch}.deb" ] || fail "package file name $(basename "$deb")"

# Contents: exactly these files (the util and its page once it is built), nothing else.
expected=(usr/bin/papyron usr/share/man/man1/papyron.1.gz usr/share/doc/papyron/README.md
    usr/share/doc/papyron/copyright usr/share/doc/papyron/changelog.gz)
programs=(papyron)
if [ -e "$package_build/papyron-util" ]; then
    expected+=(usr/bin/papyron-util usr/share/man/man1/papyron-util.1.gz
        usr/share/bash-completion/completions/papyron-util usr/share/zsh/vendor-completions/_papyron-util)
    programs+=(papyron-util)
fi
found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$found" = "$want" ] || fail "package contents:
$found
expected:
$want"
dpkg-deb -c "$deb" | awk '{print $2}' | grep -qvx root/root && fail "a file not owned by root"

# Fields: version, maintainer, descriptions, and the libraries the programs link.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = papyron ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no long description: $(field Description)"
depends=$(field Depends)
for lib in libc6 libncursesw6; do
    [[ "$depends" == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
# Each dependency is a package this machine has, so the package installs here.
for dep in $(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
    dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $dep is not an installed package"
done

# Install into a scratch root: dpkg itself when it can run here, or else unpack.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
with_dpkg=true
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$work/dpkg.log" 2>&1 ||
    with_dpkg=false
if ! $with_dpkg; then
    echo "SKIP: dpkg cannot install into a scratch root here; unpacked with dpkg-deb -x"
    dpkg-deb -x "$deb" "$root"
fi
for program in "${programs[@]}"; do
    file -b "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
done

# The installed program, on a generated base: it starts, shows its list, and quits.
mkdir "$work/base"
"$build/make_base" "$work/base" 25 3
start_pane 80 25 env -C "$work/base" TERM=xterm-256color PCPLUS="$work/base" "$root/usr/bin/papyron"
wait_for "Select a message and a menu operation"
[[ "$(row 4)" == "║     1 "* ]] || fail "message 1 on the first list row: $(row 4)"
send q
status=$(wait_exit 15)
[ "$status" = 0 ] || fail "the installed program ended with status $status"

if $with_dpkg; then
    dpkg --root="$root" --force-depends -r papyron >>"$work/dpkg.log" 2>&1 ||
        fail "dpkg -r: $(cat "$work/dpkg.log")"
    left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
    [ -z "$left" ] || fail "left after dpkg -r: $left"
fi
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# `cmake --install` into a DESTDIR: exactly the programs, their manual pages and the documents
# land under the prefix (nothing of the development tools); the installed papyron-util answers
# --version with the project's version and the build's revision, and man reads every page
# without a warning.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(realpath "$here/../..")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
    fail "cmake --install: $(cat "$work/install.log")"
usr=$work/root/usr

# What is there, and nothing more. The util and the pages come with their sources.
expected=(bin/papyron share/doc/papyron/README.md share/doc/papyron/LICENSE)
util_built=false
[ -e "$build/papyron-util" ] && util_built=true
$util_built && expected+=(bin/papyron-util share/bash-completion/completions/papyron-util
    share/zsh/vendor-completions/_papyron-util)
pages=()
if command -v scdoc >/dev/null; then
    for scd in "$source"/docs/man/*.1.scd; do
        page=$(basename "$scd" .scd)
        pages+=("$page")
        expected+=("share/man/man1/$page.gz")
    done
else
    echo "SKIP: scdoc is not installed, so no manual page is built"
fi
found=$(cd "$usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$found" = "$want" ] || fail "installed files:
$found
expected:
$want"
[ -x "$usr/bin/papyron" ] || fail "bin/papyron is not executable"

if $util_built; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
    revision=$(sed -n 's/.*papyron_revision{"\(.*\)"};/\1/p' "$build/generated/version.h")
    out=$(ASAN_OPTIONS=detect_leaks=0 "$usr/bin/papyron-util" --version) ||
        fail "papyron-util --version failed: $out"
    [[ "$out" == *"$version"* ]] || fail "--version says '$out', not $version"
    [[ "$out" == *"$revision"* ]] || fail "--version says '$out', without the revision $revision"
else
    echo "SKIP: papyron-util is not built yet, so its --version is not tried"
fi

if [ ${#pages[@]} -gt 0 ]; then
    command -v man >/dev/null || fail "man is not installed (the man-db package)"
    for page in "${pages[@]}"; do
        name=${page%.1}
        MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.gz" >"$work/page" 2>"$work/warnings" ||
            fail "man -l $page failed: $(cat "$work/warnings")"
        [ ! -s "$work/warnings" ] || fail "man -l $page warns: $(cat "$work/warnings")"
        grep -q "^NAME" "$work/page" || fail "$page has no NAME section"
        grep -q "^ *$name - " "$work/page" || fail "$page does not name $name"
        # Commands in literal blocks: none broken by the page's width.
        if [ "$name" = papyron-util ]; then
            grep -qF '30 3 * * * papyron-util check -d /bbs/mail --errors-only > /tmp/check.txt || mail' "$work/page" ||
                fail "$page breaks its example commands"
        fi
    done
fi
# The installed README stands alone: it names no file of the source tree.
readme=$usr/share/doc/papyron/README.md
! grep -nE 'devtools/|docs/|build/|\.scd|<!--' "$readme" || fail "the installed README names files that are not installed"
grep -q "man papyron-util" "$readme" || fail "the installed README does not point at the manual page"
echo "1 passed, 0 failed"

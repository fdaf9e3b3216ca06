#!/usr/bin/env bash
# Formats every C++ file of the tree with clang-format (.clang-format at the top), or with
# --check only says which files it would change and fails if there are any.
#   bash devtools/format.sh          rewrite the files in place
#   bash devtools/format.sh --check  change nothing; exit 1 when a file is not formatted
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.h.in')
if [[ "${1:-}" == "--check" ]]; then
  exec clang-format --dry-run -Werror "${files[@]}"
fi
clang-format -i "${files[@]}"

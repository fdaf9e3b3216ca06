#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format leaves it (.clang-format at the top).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash devtools/format.sh --check

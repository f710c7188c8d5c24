#!/usr/bin/env bash
# Lists the source tree's files, NUL-separated and relative to it: those git knows or would know
# (not what .gitignore names: build folders, fetched sources, captures), as they are in the tree,
# changes not yet committed included; without git, all but those folders.
# Usage: tree-files.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done
else
  find . \( -path './build*' -o -path ./debian-src -o -path ./capture -o -path ./web/node_modules \) -prune \
    -o -type f -printf '%P\0'
fi

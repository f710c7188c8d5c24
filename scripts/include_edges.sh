#!/usr/bin/env bash
# Prints the folder-to-folder include edges of the program (src/ and data/), each with
# how many #include lines make it, and fails if the folders include each other in a circle.
# Usage: include_edges.sh [--quiet]
set -euo pipefail
cd "$(dirname "$0")/.."
edges=$(grep -rHo --include='*.h' --include='*.cpp' '^#include "[^"]*"' src data |
  sed -E 's|^(src/)?([^:]*)/[^/:]*:#include "(.*)/[^/]*"$|\2 \3|' |
  awk '$1 != $2' | sort | uniq -c | awk '{print $2, $3, $1}')
[ "${1:-}" = --quiet ] || printf '%s\n' "$edges" | awk '{printf "%-18s -> %-18s %3d\n", $1, $2, $3}'
if ! printf '%s\n' "$edges" | awk '{print $1, $2}' | tsort >/dev/null 2>/tmp/include_edges.$$; then
  echo "include_edges: the folders include each other in a circle:" >&2
  grep -v 'input contains a loop' /tmp/include_edges.$$ | sed 's/^tsort: /  /' >&2
  rm -f /tmp/include_edges.$$
  exit 1
fi
rm -f /tmp/include_edges.$$

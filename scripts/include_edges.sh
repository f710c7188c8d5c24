#!/usr/bin/env bash
# Prints the folder-to-folder include edges of the program (src/ and data/), each with how many
# #include lines make it, and fails on an edge the README's list of allowed includes does not
# allow, or if the folders include each other in a circle.
# Usage: include_edges.sh [--quiet] [--root DIR]   (DIR: the tree to check, with its README.md)
set -euo pipefail
quiet=false
root="$(dirname "$0")/.."
while [ $# -gt 0 ]; do
  case "$1" in
    --quiet) quiet=true ;;
    --root) root=$2; shift ;;
    *) echo "include_edges: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
cd "$root"
edges=$(grep -rHo --include='*.h' --include='*.cpp' --include='*.c' '^#include "[^"]*"' src data |
  sed -nE 's|^(src/)?([^:]*)/[^/:]*:#include "(.*)/[^/]*"$|\2 \3|p' |
  awk '$1 != $2' | sort | uniq -c | awk '{print $2, $3, $1}')
$quiet || printf '%s\n' "$edges" | awk '{printf "%-18s -> %-18s %3d\n", $1, $2, $3}'
allowed=$(sed -n '/^<!-- allowed includes -->$/,/^<!-- end of allowed includes -->$/p' README.md | grep -v '^<!--' || true)
if [ -z "$allowed" ]; then
  echo "include_edges: README.md has no list of allowed includes" >&2
  exit 1
fi
forbidden=$(printf '%s\n' "$edges" | awk -v allowed="$allowed" '
  BEGIN {
    n = split(allowed, lines, "\n")
    for (i = 1; i <= n; i++) {
      m = split(lines[i], f, " ")
      for (j = 2; j <= m; j++) ok[f[1] " " f[j]] = 1
    }
  }
  !(($1 " " $2) in ok) { print "  " $1 " -> " $2 " (" $3 " includes)" }')
if [ -n "$forbidden" ]; then
  echo "include_edges: includes the README does not allow:" >&2
  printf '%s\n' "$forbidden" >&2
  exit 1
fi
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
if ! printf '%s\n' "$edges" | awk '{print $1, $2}' | tsort >/dev/null 2>"$tmp"; then
  echo "include_edges: the folders include each other in a circle:" >&2
  grep -v 'input contains a loop' "$tmp" | sed 's/^tsort: /  /' >&2
  exit 1
fi

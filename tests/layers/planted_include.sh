#!/usr/bin/env bash
# The include check finds an include the layers do not allow: each case plants one line into a
# copy of the tree, and the check must fail on it and name the edge; the copy as it is passes.
# Given the compiler and the scenes' include folder, a scene's unit that includes a capture or a
# window header does not even compile, while one that includes what is beneath the scenes does.
# Usage: planted_include.sh SOURCE_DIR [CXX SCENES_INCLUDE_DIR]
set -euo pipefail
source_dir=$1
cxx=${2:-}
scenes_include=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/scripts"
  cp -r "$source_dir/src" "$source_dir/data" "$source_dir/README.md" "$work/tree/"
  cp "$source_dir/scripts/include_edges.sh" "$work/tree/scripts/"
}

fresh_copy
bash "$work/tree/scripts/include_edges.sh" --quiet --root "$work/tree"

failures=0
# file to plant into | the line | the edge the check must name
while IFS='|' read -r file line edge; do
  fresh_copy
  printf '%s\n' "$line" >>"$work/tree/$file"
  if bash "$work/tree/scripts/include_edges.sh" --quiet --root "$work/tree" 2>"$work/err"; then
    echo "planted_include: '$line' in $file passed the check" >&2
    failures=$((failures + 1))
  elif ! grep -qF "$edge" "$work/err"; then
    echo "planted_include: '$line' in $file failed the check without naming $edge:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
src/scenes/ponggame.cpp|#include "runtime/capture/Trace.h"|scenes -> runtime/capture
src/scenes/snakeintro.cpp|#include "runtime/window/SdlWindow.h"|scenes -> runtime/window
src/graphics/Screen.cpp|#include "runtime/realtime/LiveShow.h"|graphics -> runtime/realtime
src/runtime/dos/Machine.cpp|#include "runtime/realtime/DelaySchedule.h"|runtime/dos -> runtime/realtime
src/runtime/realtime/LiveShow.cpp|#include "runtime/window/KeyMap.h"|runtime/realtime -> runtime/window
src/runtime/window/WindowBackend.cpp|#include "runtime/host/Options.h"|runtime/window -> runtime/host
CASES

if [ -n "$cxx" ]; then
  # header | whether a scene may include it
  while IFS='|' read -r header allowed; do
    printf '#include "%s"\n' "$header" >"$work/scene.cpp"
    if "$cxx" -std=c++20 -fsyntax-only -I "$scenes_include" "$work/scene.cpp" 2>"$work/err"; then
      compiled=yes
    else
      compiled=no
    fi
    if [ "$compiled" != "$allowed" ]; then
      echo "planted_include: a scene including $header compiled: $compiled, expected: $allowed" >&2
      cat "$work/err" >&2
      failures=$((failures + 1))
    fi
  done <<'HEADERS'
scenes/ponggame.h|yes
graphics/Screen.h|yes
runtime/dos/Crt.h|yes
runtime/capture/Trace.h|no
runtime/window/SdlWindow.h|no
runtime/realtime/LiveShow.h|no
runtime/host/Options.h|no
HEADERS
fi
[ "$failures" -eq 0 ] || exit 1
echo "planted_include: every planted include was found"

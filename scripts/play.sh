#!/usr/bin/env bash
# Builds the show and starts it in a window. Extra arguments go to the loader.
# When no source is newer than the program, it starts at once, without asking the build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
  bash scripts/deps.sh play
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ ! -x build/loader ] || [ -n "$(find src data cmake tools CMakeLists.txt -newer build/loader -print -quit)" ]; then
  # The build's progress is shown only when it fails.
  log=build/play-build.log
  cmake --build build -j"$(nproc)" --target loader >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  touch build/loader  # up to date now, even when nothing needed relinking
fi
exec ./build/loader "$@"

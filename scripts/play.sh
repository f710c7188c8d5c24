#!/usr/bin/env bash
# Builds the show and starts it in a window. Extra arguments go to the loader.
# Once configured, the build checks only what changed and the show starts at once.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/CMakeCache.txt ]; then
  bash scripts/deps.sh play
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The build's progress is shown only when it fails.
log=build/play-build.log
cmake --build build -j"$(nproc)" --target loader >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
exec ./build/loader "$@"

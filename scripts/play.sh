#!/usr/bin/env bash
# Builds the show and starts it in a window. Extra arguments go to the loader.
# When no source is newer than the program, it starts at once, without asking the build.
set -euo pipefail
cd "$(dirname "$0")/.."
# The OPL core is compiled at -O3 from Debian's adplug source when it can be fetched, once: after a
# failure (its log stays) the installed libadplug plays until the log is removed.
fetch=""
[ -e debian-src/.state/adplug.complete ] || [ -e build/opl-source.log ] || fetch=1
if [ -n "$fetch" ] || [ ! -f build/CMakeCache.txt ]; then
  bash scripts/deps.sh play
fi
if [ -n "$fetch" ]; then
  mkdir -p build
  if bash scripts/debian-source.sh debian-src adplug >build/opl-source.log 2>&1; then
    rm build/opl-source.log
  else
    echo "play.sh: Debian's adplug source could not be fetched (build/opl-source.log): building with the installed libadplug" >&2
  fi
fi
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ -n "$fetch" ] || [ ! -x build/loader ] || [ -n "$(find src data cmake tools CMakeLists.txt -newer build/loader -print -quit)" ]; then
  # The build's progress is shown only when it fails.
  log=build/play-build.log
  cmake --build build -j"$(nproc)" --target loader >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  touch build/loader  # up to date now, even when nothing needed relinking
fi
exec ./build/loader "$@"

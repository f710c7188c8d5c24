#!/usr/bin/env bash
# Builds the show and starts it in a window. Extra arguments go to the loader.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target loader
exec ./build/loader "$@"

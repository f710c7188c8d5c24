#!/usr/bin/env bash
# Runs the benchmark program on a private Xvfb, so that the Window… benchmarks have a display
# too. Arguments go to the program (e.g. --benchmark_filter=Window); BENCH=path picks another
# build's program.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
bench=${BENCH:-$repo/build/bench/loader_bench}
[ -x "$bench" ] || { echo "loader_bench.sh: no $bench (configure with -DLOADER_BENCH=ON and build)" >&2; exit 1; }
source "$repo/tests/support/xvfb.sh"
xvfb_start 1280x1024x24
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
"$bench" "$@"

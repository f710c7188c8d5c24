#!/usr/bin/env bash
# The window's pace on a busy machine: one busy loop per core, the whole show in the window
# under Xvfb (sound through SDL's dummy driver), and the times of its Delays beside the same
# run headless. Prints how far the window's Delays were from the virtual schedule at the
# orbit's end and at the breakout's end, in ms and in per cent.
# Usage: bench/window/busy_pace.sh [LOADER]   (default build/loader); BUSY=0 runs it on a quiet machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
loader=$(realpath "${1:-$repo/build/loader}")
work=$(mktemp -d /tmp/loader-busy-pace-XXXXXX)
# The window keeps its settings here, not in the user's own folder.
export XDG_CONFIG_HOME="$work/config"
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$repo/tests/support/xvfb.sh"
xvfb_start 1280x1024x24

keys=0:enter,33000:space,40000:a
"$loader" --headless --keys "$keys" --clock 12:34:56.78 --trace "$work/headless.txt" 2>/dev/null || true
if [ "${BUSY:-1}" != 0 ]; then
  for _ in $(seq "$(nproc)"); do
    sh -c 'while :; do :; done' &
    busy+=($!)
  done
fi
SDL_AUDIODRIVER=dummy "$loader" --keys "$keys" --clock 12:34:56.78 --trace "$work/window.txt" 2>/dev/null || true

# Delay number N: its time in each run; the breakout's Delays are counted from its start, as
# the window's keys arrive on real time and the headless ones on the virtual clock.
awk -v busy="${BUSY:-1}" '
  FNR == 1 { file++ }
  $1 == "delay" { t[file, $2] = $3; last[file] = $2 }
  $1 == "mode" && $3 == "03" && file == 1 { textAt1 = $2 } $1 == "mode" && $3 == "03" && file == 2 { textAt2 = $2 }
  END {
    n = 0; worst = 0
    for (i = 1; i <= last[1] && (1, i) in t && (2, i) in t; i++) {
      if (t[1, i] >= textAt1) break
      d = t[2, i] - t[1, i]; if (d < 0) d = -d; if (d > worst) { worst = d; at = i }
      n = i
    }
    printf "busy loops: %s; Delays compared up to the credits: %d\n", (busy ? "one per core" : "none"), n
    printf "orbit end: window %d ms, headless %d ms, off by %+d ms (%+.3f%%)\n", t[2, n], t[1, n], t[2, n] - t[1, n], 100 * (t[2, n] - t[1, n]) / t[1, n]
    printf "largest gap from the schedule before the credits: %d ms at Delay %d\n", worst, at
  }' "$work/headless.txt" "$work/window.txt"

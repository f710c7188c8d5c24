#!/usr/bin/env bash
# The window's pace on a busy machine: one busy loop per core, the whole show in the window
# under Xvfb (sound through SDL's dummy driver), and the times of its Delays beside the same
# run headless. Prints how far the window's Delays drifted from the virtual schedule, in ms and
# in per cent, the largest gap on the way, and the most any Delay was shortened to catch up.
# Usage: bench/window/busy_pace.sh [LOADER]   (default build/loader); BUSY=0 runs it on a quiet
# machine; STALL=MS stops the process for MS ms 15 s in (a stall the show forgives, not rushes).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
loader=$(realpath "${1:-$repo/build/loader}")
work=$(mktemp -d /tmp/loader-busy-pace-XXXXXX)
# The window keeps its settings here, not in the user's own folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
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
SDL_AUDIODRIVER=dummy "$loader" --keys "$keys" --clock 12:34:56.78 --trace "$work/window.txt" 2>/dev/null &
show=$!
if [ "${STALL:-0}" != 0 ]; then
  # A stall in the middle of the pong: the process stopped for STALL ms, as a suspended one is.
  sleep 15; kill -STOP "$show"; sleep "$(echo "scale=3; $STALL / 1000" | bc)"; kill -CONT "$show"
fi
wait "$show" || true

# The runs are compared Delay by Delay for as long as they make the same Delays (the same length
# and the same picture): until a key that comes on real time in the window ends a scene at
# another Delay than on the virtual clock. Both are counted from their first Delay, since the
# window starts the show once it has opened.
awk -v busy="${BUSY:-1}" -v stall="${STALL:-0}" '
  FNR == 1 { file++ }
  $1 == "delay" { t[file, $2] = $3; what[file, $2] = $4 " " $5 " " $6; last[file] = $2 }
  END {
    frame = 1000 / 70.086
    for (n = 1; n <= last[1] && (2, n) in t && what[1, n] == what[2, n]; n++) {}
    n--
    worst = 0; shortest = 0
    for (i = 1; i <= n; i++) {
      d = (t[2, i] - t[2, 1]) - (t[1, i] - t[1, 1])
      if (d < 0) d = -d
      if (d > worst) { worst = d; worstAt = i }
      if (i < n) {
        s = (t[2, i + 1] - t[2, i]) - (t[1, i + 1] - t[1, i])
        if (s < shortest) { shortest = s; shortestAt = i }
      }
    }
    h = t[1, n] - t[1, 1]; w = t[2, n] - t[2, 1]
    printf "busy loops: %s; stall: %s ms; the same Delays in both runs: %d (to %d ms)\n", (busy ? "one per core" : "none"), stall, n, t[1, n]
    printf "from the first Delay to Delay %d: window %d ms, headless %d ms, off by %+d ms (%+.3f%%)\n", n, w, h, w - h, 100 * (w - h) / h
    printf "largest gap from the schedule: %d ms at Delay %d\n", worst, worstAt
    printf "most a Delay was shortened: %d ms at Delay %d (a VGA frame is %.1f ms; the trace counts whole ms)\n", -shortest, shortestAt, frame
  }' "$work/headless.txt" "$work/window.txt"

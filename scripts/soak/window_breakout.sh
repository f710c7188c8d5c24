#!/usr/bin/env bash
# The window under Xvfb with SDL's disk audio for MINUTES of the breakout, ended by a
# scripted key. Reports the memory (growth after the first minute of the breakout should
# stay under 1 MB), the audio the device took against wall time (a queue that grew would
# fall behind or swell the memory) and the frames' pace from the trace against wall time.
# Usage: window_breakout.sh [MINUTES=10]
set -euo pipefail
source "$(dirname "$0")/common.sh"
minutes=${1:-10}
breakout_ms=40000                      # the second key ends the orbiting dots
end_ms=$((breakout_ms + minutes * 60000))

start_xvfb
use_disk_audio "$work/audio.raw"
"$loader" --keys "0:space,$breakout_ms:space,$end_ms:space" --trace "$work/t.txt" 2>"$work/err" &
pid=$!
started=$(date +%s.%N)
sample_memory "$pid" 1 "$work/mem" &
sampler=$!
# The audio the device has taken, every 10 s.
(
  while kill -0 "$pid" 2>/dev/null; do
    echo "$(echo "$(date +%s.%N) - $started" | bc) $(stat -c %s "$work/audio.raw" 2>/dev/null || echo 0)"
    sleep 10
  done
) >"$work/audio-size" &
set +e
wait "$pid"
code=$?
set -e
ended=$(date +%s.%N)
wait "$sampler"

wall_ms=$(echo "($ended - $started) * 1000 / 1" | bc)
last_t=$(awk '$1 == "exit" { print $2 }' "$work/t.txt")
echo "window breakout for $minutes minutes: exit $code (0 expected), trace ends: $(trace_exit_code "$work/t.txt")"
echo "memory (breakout from $((breakout_ms / 1000)) s; first minute of it excluded):"
echo "  $(memory_summary "$work/mem" $((breakout_ms / 1000 + 60)))"
echo "audio taken by the device (bytes at seconds since start; a steady rate means the device keeps pace):"
awk 'NR > 1 { printf "  %6.0f s %12d bytes  %8.0f bytes/s\n", $1, $2, ($2 - b) / ($1 - a) } { a = $1; b = $2 }' \
  "$work/audio-size" | tail -4
echo "timing: trace clock at the end $last_t ms, wall clock $wall_ms ms (start-up included)"
echo "  breakout frames: $(trace_pacing "$work/t.txt" $((breakout_ms + 1000)) "$end_ms")"
echo "  pong frames:     $(trace_pacing "$work/t.txt" 1000 20000)"
grep -v 'CRITICAL' "$work/err" | sed 's/^/  stderr: /' || true

#!/usr/bin/env bash
# Measures the window under Xvfb and the headless video recording:
#   - CPU per second of wall time while the warning waits for a key
#   - CPU per second over the whole show in the window (and up to the breakout, and during
#     it), peak RSS
#   - time from start to the first picture shown (median of 9 starts)
#   - a headless --record of the whole show: wall time against show time
# Usage: bench/window/measure.sh [path/to/loader]   (default build/loader)
set -euo pipefail
cd "$(dirname "$0")/../.."
LOADER=$(realpath "${1:-build/loader}")
# Keys that take the show to its end: past the warning, the orbiting dots' last stage, the breakout.
FULL_SHOW_KEYS=100:space,40000:a,50000:b
FULL_SHOW_MS=50000
# The credits take 770 ms after the key that ends the orbiting dots; the breakout and its sound follow.
BREAKOUT_STARTS_MS=40800
WORK=$(mktemp -d /tmp/loader-bench-XXXXXX)
# The window keeps its settings here, not in the user's own folder.
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
cleanup() {
  rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
source tests/support/xvfb.sh
xvfb_start 1280x1024x24

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The show's own thread (window, runtime, presentation) apart from the sound device's.
main_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }

echo "== warning waiting for a key (10 s)"
# On-CPU time per thread from schedstat (nanoseconds), as tick counts are too coarse for 0.2%.
thread_ns() { for t in /proc/$1/task/*; do echo "$(basename "$t") $(cat "$t/comm") $(awk '{print $1, $3}' "$t/schedstat")"; done; }
(cd "$WORK" && exec "$LOADER" --keys 12000:esc) 2>/dev/null &
pid=$!
sleep 1.5
thread_ns "$pid" >"$WORK/threads0"; w0=$(date +%s%N)
sleep 10
thread_ns "$pid" >"$WORK/threads1"; w1=$(date +%s%N)
wait "$pid" || true
awk -v w=$((w1 - w0)) -v main="$pid" '
  FNR == NR { ns[$1] = $3; wakes[$1] = $4; next }
  { d = $3 - ns[$1]; total += d
    printf "  thread %-12s %.3f%% of one core, %.0f wake-ups a second\n", $2 (($1 == main) ? " (show)" : ""), 100 * d / w, ($4 - wakes[$1]) / (w / 1e9) }
  END { printf "cpu while waiting: %.3f%% of one core for the whole process (%.1f s)\n", 100 * total / w, w / 1e9 }' \
  "$WORK/threads0" "$WORK/threads1"

echo "== first picture (9 starts, a second apart)"
# Right after another instance has closed, the X server is still busy with it: that is not a start-up cost.
for i in $(seq 9); do
  sleep 1
  (cd "$WORK" && "$LOADER" --keys 300:esc --stats 2>&1 | sed -n 's/.*first picture \([0-9.]*\) ms.*/\1/p')
done | sort -n | awk '{v[NR]=$1} END { printf "first picture: median %s ms (min %s, max %s)\n", v[5], v[1], v[9] }'

echo "== the whole show in the window (${FULL_SHOW_MS} ms)"
start_ns=$(date +%s%N)
(cd "$WORK" && exec /usr/bin/time -f "%e %U %S %M" -o "$WORK/show.time" "$LOADER" --keys "$FULL_SHOW_KEYS" --stats \
  2>"$WORK/show.err") &
timed=$!
sleep 0.5
pid=$(pgrep -n -f "^$LOADER --keys $FULL_SHOW_KEYS")
main=0
total=0
split_main=""
split_total=""
while [ -n "$pid" ] && [ -e "/proc/$pid/task/$pid/stat" ]; do
  main=$(main_ticks "$pid" 2>/dev/null || echo "$main")
  total=$(cpu_ticks "$pid" 2>/dev/null || echo "$total")
  if [ -z "$split_main" ] && [ $(($(date +%s%N) - start_ns)) -ge $((BREAKOUT_STARTS_MS * 1000000)) ]; then
    split_main=$main
    split_total=$total
  fi
  sleep 0.5
done
wait "$timed" || true
read -r wall user sys rss <"$WORK/show.time"
grep "first picture" "$WORK/show.err" || true
awk -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" -v m="$main" -v hz="$ticks" \
  'BEGIN { printf "whole show: %.2f%% of one core on average (%.2f s cpu in %.1f s), of which the show thread %.2f%%; peak RSS %.1f MB\n", 100 * (u + s) / w, u + s, w, 100 * m / hz / w, r / 1024 }'
awk -v w="$wall" -v b="$BREAKOUT_STARTS_MS" -v sm="${split_main:-0}" -v st="${split_total:-0}" -v m="$main" -v t="$total" -v hz="$ticks" \
  'BEGIN { before = b / 1000; after = w - before;
           printf "  up to the breakout (%.1f s): %.2f%%, the show thread %.2f%%\n", before, 100 * st / hz / before, 100 * sm / hz / before;
           printf "  the breakout with its sound (%.1f s): %.2f%%, the show thread %.2f%%\n", after, 100 * (t - st) / hz / after, 100 * (m - sm) / hz / after }'

echo "== headless --record of the whole show"
(cd "$WORK" && /usr/bin/time -f "%e" -o "$WORK/record.time" "$LOADER" --headless --keys "$FULL_SHOW_KEYS" \
  --record "$WORK/show.mkv" 2>/dev/null) || true
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/show.mkv")
awk -v w="$(cat "$WORK/record.time")" -v d="$duration" \
  'BEGIN { printf "record: %.1f s of wall time for %.1f s of show (ratio %.2f)\n", w, d, w / d }'

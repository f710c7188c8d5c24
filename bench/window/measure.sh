#!/usr/bin/env bash
# Measures the window under Xvfb and the headless video recording:
#   - CPU per second of wall time while the warning waits for a key
#   - CPU per second over the whole show in the window, peak RSS
#   - time from start to the first picture shown (median of 5 starts)
#   - a headless --record of the whole show: wall time against show time
# Usage: bench/window/measure.sh [path/to/loader]   (default build/loader)
set -euo pipefail
cd "$(dirname "$0")/../.."
LOADER=$(realpath "${1:-build/loader}")
# Keys that take the show to its end: past the warning, the orbiting dots' last stage, the breakout.
FULL_SHOW_KEYS=100:space,40000:a,50000:b
FULL_SHOW_MS=50000
WORK=$(mktemp -d /tmp/loader-bench-XXXXXX)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$WORK/display")"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The show's own thread (window, runtime, presentation) apart from the sound device's.
main_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }

echo "== warning waiting for a key (10 s)"
(cd "$WORK" && exec "$LOADER" --keys 12000:esc) 2>/dev/null &
pid=$!
sleep 1.5
t0=$(cpu_ticks "$pid"); m0=$(main_ticks "$pid"); w0=$(date +%s%N)
sleep 10
t1=$(cpu_ticks "$pid"); m1=$(main_ticks "$pid"); w1=$(date +%s%N)
wait "$pid" || true
awk -v c=$((t1 - t0)) -v m=$((m1 - m0)) -v hz="$ticks" -v w=$((w1 - w0)) \
  'BEGIN { printf "cpu while waiting: %.3f%% of one core, of which the show thread %.3f%% (%.1f s)\n", 100 * c / hz / (w / 1e9), 100 * m / hz / (w / 1e9), w / 1e9 }'

echo "== first picture (5 starts)"
for i in 1 2 3 4 5; do
  (cd "$WORK" && "$LOADER" --keys 300:esc --stats 2>&1 | sed -n 's/.*first picture \([0-9.]*\) ms.*/\1/p')
done | sort -n | awk '{v[NR]=$1} END { printf "first picture: median %s ms (min %s, max %s)\n", v[3], v[1], v[5] }'

echo "== the whole show in the window (${FULL_SHOW_MS} ms)"
(cd "$WORK" && exec /usr/bin/time -f "%e %U %S %M" -o "$WORK/show.time" "$LOADER" --keys "$FULL_SHOW_KEYS" --stats \
  2>"$WORK/show.err") &
timed=$!
sleep 0.5
pid=$(pgrep -n -f "^$LOADER --keys $FULL_SHOW_KEYS")
main=0
while [ -n "$pid" ] && [ -e "/proc/$pid/task/$pid/stat" ]; do main=$(main_ticks "$pid" 2>/dev/null || echo "$main"); sleep 0.5; done
wait "$timed" || true
read -r wall user sys rss <"$WORK/show.time"
grep "first picture" "$WORK/show.err" || true
awk -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" -v m="$main" -v hz="$ticks" \
  'BEGIN { printf "whole show: %.2f%% of one core on average (%.2f s cpu in %.1f s), of which the show thread %.2f%%; peak RSS %.1f MB\n", 100 * (u + s) / w, u + s, w, 100 * m / hz / w, r / 1024 }'

echo "== headless --record of the whole show"
(cd "$WORK" && /usr/bin/time -f "%e" -o "$WORK/record.time" "$LOADER" --headless --keys "$FULL_SHOW_KEYS" \
  --record "$WORK/show.mkv" 2>/dev/null) || true
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/show.mkv")
awk -v w="$(cat "$WORK/record.time")" -v d="$duration" \
  'BEGIN { printf "record: %.1f s of wall time for %.1f s of show (ratio %.2f)\n", w, d, w / d }'

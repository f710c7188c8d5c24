#!/usr/bin/env bash
# Ctrl+F7 started and stopped again and again in the window under Xvfb: the loader's RSS before,
# after every 50 recordings and once they are all written, and how many files they left.
# Usage: bench/window/record_cycles.sh [path/to/loader] [CYCLES]   (default build/loader, 200)
set -euo pipefail
cd "$(dirname "$0")/../.."
LOADER=$(realpath "${1:-build/loader}")
CYCLES=${2:-200}
WORK=$(mktemp -d /tmp/loader-bench-XXXXXX)
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy
source tests/support/xvfb.sh
xvfb_start 1280x1024x24

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
(cd "$WORK" && exec "$LOADER" 2>err) &
pid=$!
id=""
for _ in $(seq 100); do
  id=$(xdotool search --pid "$pid" 2>/dev/null | head -1 || true)
  [ -n "$id" ] && break
  sleep 0.05
done
sleep 1
echo "RSS at the warning: $(rss_mb "$pid") MB"
for n in $(seq "$CYCLES"); do
  xdotool key --window "$id" ctrl+F7
  sleep 0.05
  xdotool key --window "$id" ctrl+F7
  sleep 0.05
  [ $((n % 50)) -eq 0 ] && echo "after $n recordings: $(rss_mb "$pid") MB"
done
for _ in $(seq 600); do
  [ "$(grep -c 'wrote capture/video' "$WORK/err" || true)" -ge "$CYCLES" ] && break
  sleep 0.1
done
sleep 1
echo "all written ($(grep -c 'wrote capture/video' "$WORK/err" || true) said so): $(rss_mb "$pid") MB"
xdotool key --window "$id" Escape
wait "$pid" || true
pid=""
echo "files: $(find "$WORK/capture" -name 'video*.mkv' -size +0 | wc -l) of $CYCLES"

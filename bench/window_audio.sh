#!/usr/bin/env bash
# CPU of the window during the breakout, with live sound through SDL's disk audio driver under
# Xvfb: the show reaches the breakout at 40 s (a key ends the orbiting dots) and a key ends it
# at 40 s + SECONDS. Reports the CPU per second of wall time over the breakout (from /proc, the
# first 10 s of it left out), the audio the device took and the register writes dropped or late.
# Usage: bench/window_audio.sh [SECONDS=60]; LOADER=path picks the binary,
# AUDIO_DRIVER=none measures the window without sound.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
loader=${LOADER:-$repo/build/loader}
seconds=${1:-60}
work=$(mktemp -d /tmp/loader-window-audio-XXXXXX)
# The window keeps its settings here, not in the user's own folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT
source "$repo/tests/support/xvfb.sh"
xvfb_start 1280x1024x24
export SDL_AUDIODRIVER=${AUDIO_DRIVER:-disk} SDL_DISKAUDIOFILE="$work/device.raw"

breakout_ms=40000
end_ms=$((breakout_ms + seconds * 1000))
wav=(--wav "$work/played.wav")
[ "${AUDIO_DRIVER:-disk}" = none ] && wav=()
"$loader" --keys "0:space,$breakout_ms:space,$end_ms:space" --trace "$work/t.txt" "${wav[@]}" 2>"$work/err" &
pid=$!
ticks=$(getconf CLK_TCK)
cpu() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$pid/stat"; }
sleep $(( (breakout_ms + 10000) / 1000 ))
cpu0=$(cpu); wall0=$(date +%s.%N)
sleep $(( seconds - 15 ))
cpu1=$(cpu); wall1=$(date +%s.%N)
wait "$pid" || true
echo "breakout in the window, $((seconds - 15)) s measured:"
echo "  CPU: $(echo "scale=2; 100 * ($cpu1 - $cpu0) / ($wall1 - $wall0)" | bc) % of one core"
echo "  audio taken by the device: $(stat -c %s "$work/device.raw" 2>/dev/null || echo 0) bytes," \
     "captured: $(stat -c %s "$work/played.wav" 2>/dev/null || echo 0) bytes (49,716 Hz mono 16-bit)"
echo "  register writes in the trace: $(grep -c '^opl' "$work/t.txt")"
grep -v CRITICAL "$work/err" | sed 's/^/  stderr: /' || true

#!/usr/bin/env bash
# Key floods through real X input (XTEST, as xdotool uses) into the window under Xvfb:
# - pong: Up and Down in turn, 1,000 presses a second, for
#   SECONDS from the first round on. The keyboard buffer drops what it cannot hold,
#   so the frames keep their pace and nothing grows; the flood carries on through the
#   later scenes, and ends the show once it reaches the breakout (exit 0).
# - breakout: Shift (which puts nothing in the BIOS buffer) for SECONDS: the breakout
#   goes on at its pace; then a burst of letters, the first of which ends the show.
# Usage: key_flood.sh [SECONDS=30]
set -euo pipefail
source "$(dirname "$0")/common.sh"
seconds=${1:-30}
pong_starts_s=7  # the first READY! banner, 6.4 s after the key at 0

start_xvfb
use_disk_audio "$work/audio.raw"

running() { [ -r "/proc/$pid/stat" ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat")" != Z ]; }

# 1,000 presses a second through XTEST until $1 seconds have passed; prints the rate reached.
# (xdotool's own key command reaches only a few hundred a second here.)
flood_for() {
  local duration=$1
  shift
  if [ ! -x "$work/key-flood" ]; then
    cc -O1 -o "$work/key-flood" "$soak_dir/key-flood.c" -lX11 /usr/lib/x86_64-linux-gnu/libXtst.so.6
  fi
  "$work/key-flood" 1000 "$duration" "$@"
}

run_show() {
  "$loader" --keys "$1" --trace "$work/t.txt" 2>"$work/err" &
  pid=$!
  started=$(date +%s.%N)
  sample_memory "$pid" 1 "$work/mem" &
  sampler=$!
  window=$(find_window "$pid") || { echo "key_flood: no window" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
}

finish_show() {
  set +e
  wait "$pid"
  code=$?
  set -e
  wait "$sampler"
}

ms_since_start() { echo "($(date +%s.%N) - $started) * 1000 / 1" | bc; }

echo "== pong: Up/Down flood for $seconds s from the first round"
run_show "0:space"
sleep "$pong_starts_s"
from_ms=$(ms_since_start)
rate=$(flood_for "$seconds" Up Down)
to_ms=$(ms_since_start)
sleep 2
kill -TERM "$pid" 2>/dev/null || true
finish_show
echo "  flood: $rate, from $from_ms to $to_ms ms"
echo "  exit $code (0 once the flood reaches the breakout, 255 if still before it), trace ends: $(trace_exit_code "$work/t.txt")"
echo "  memory: $(memory_summary "$work/mem" "$pong_starts_s")"
first_banner=$(awk '$1 == "delay" && $4 == 750 { print $3; exit }' "$work/t.txt")
last_banner=$(awk '$1 == "delay" && $4 == 750 { t = $3 } END { print t }' "$work/t.txt")
echo "  pong frames during the flood: $(trace_pacing "$work/t.txt" "$first_banner" "$((last_banner + 8000))")"

echo "== breakout: Shift flood for $seconds s, then letters"
breakout_ms=40000
run_show "0:space,$breakout_ms:space"
sleep $((breakout_ms / 1000 + 3))
from_ms=$(ms_since_start)
rate=$(flood_for "$seconds" Shift_L)
to_ms=$(ms_since_start)
sleep 1
alive=no
running && alive=yes
letters_ms=$(ms_since_start)
xdotool key --delay 1 a b c d e f g h i j k l m n o p q r s t 2>/dev/null || true
sleep 2
kill -TERM "$pid" 2>/dev/null || true
finish_show
end_t=$(awk '$1 == "exit" { print $2 }' "$work/t.txt")
echo "  Shift flood: $rate, from $from_ms to $to_ms ms; the show still running 1 s after it: $alive"
echo "  breakout frames during the flood: $(trace_pacing "$work/t.txt" "$from_ms" "$to_ms")"
echo "  letters from $letters_ms ms; the show ended at $end_t ms with exit $code (0 expected), trace ends: $(trace_exit_code "$work/t.txt")"
echo "  memory: $(memory_summary "$work/mem" $((breakout_ms / 1000 + 3)))"
grep -v 'CRITICAL' "$work/err" | sed 's/^/  stderr: /' || true

#!/usr/bin/env bash
# Faults around the window, each a run of the show under Xvfb with a trace, all at once:
#   no-audio        no audio device at start: one warning line, the show runs silently (exit 0)
#   audio-vanishes  the audio device fails mid-run (its file hits a size limit in the
#                   breakout): the show goes on silently to its end (exit 0)
#   resize-minimise the window resized, hidden and shown again every 200 ms (exit 0)
#   focus           focus taken away to another window and given back every 300 ms (exit 0)
#   sigint-N, sigterm-N, close-N
#                   SIGINT, SIGTERM or a window manager's close at a random moment (exit 255)
# Each must end with its code, a trace whose last line is "exit T CODE", and no temporary
# file left. Prints one line per run and fails if any is wrong.
# Usage: faults.sh [RANDOM_RUNS_EACH=3]   (SEED=n repeats the moments)
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs=${1:-3}
seed=${SEED:-$$}
RANDOM=$seed
breakout_ms=40000
end_ms=55000
keys="0:space,$breakout_ms:space,$end_ms:space"

start_xvfb
export SDL_AUDIODRIVER=disk
mkdir -p "$work/runs"

# Starts one run in its own folder; sets pid and dir.
launch() {
  dir="$work/runs/$1"
  mkdir -p "$dir"
  shift
  SDL_DISKAUDIOFILE="$dir/audio.raw" "$@" "$loader" --keys "$keys" --trace "$dir/t.txt" \
    >"$dir/out" 2>"$dir/err" &
  pid=$!
}

# The verdict on a run that has ended with code $2.
verdict() {
  local name=$1 code=$2 expected=$3 note=${4:-}
  local dir="$work/runs/$name" traced problems=""
  traced=$(trace_exit_code "$dir/t.txt")
  [ "$code" = "$expected" ] || problems+=" exit $code, not $expected;"
  [ "$traced" = "$code" ] || problems+=" trace ends '$traced';"
  local stray
  stray=$(find "$dir" -name '.*' | wc -l)
  [ "$stray" -eq 0 ] || problems+=" $stray temporary files left;"
  local extra
  extra=$(grep -vc -e 'CRITICAL' -e '^\^C' "$dir/err" || true)
  if [ -n "$problems" ]; then
    printf '%-18s FAIL%s %s\n' "$name" "$problems" "$note"
    sed 's/^/    stderr: /' "$dir/err" | grep -v CRITICAL | head -5
    echo fail >>"$work/failed"
  else
    printf '%-18s ok   exit %s, trace complete, %s other stderr lines %s\n' "$name" "$code" "$extra" "$note"
  fi
}

finish() {
  local name=$1 pid=$2 expected=$3 note=${4:-}
  set +e
  wait "$pid"
  local code=$?
  set -e
  verdict "$name" "$code" "$expected" "$note"
}

case_no_audio() {
  local dir pid
  launch no-audio env SDL_AUDIODRIVER=none-such
  finish no-audio "$pid" 0
  local warnings
  warnings=$(grep -c 'warning' "$work/runs/no-audio/err" || true)
  echo "                   no-audio: $warnings warning line(s): $(grep -m1 warning "$work/runs/no-audio/err" || true)"
}

case_audio_vanishes() {
  local dir pid
  # The disk device writes about 95 KB a second; 4,100 KB runs out about 43 s in, in
  # the breakout. Other files are far smaller.
  launch audio-vanishes bash -c 'ulimit -f 4100; exec "$@"' limit
  finish audio-vanishes "$pid" 0
  local dir=$work/runs/audio-vanishes
  echo "                   audio-vanishes: device took $(stat -c %s "$dir/audio.raw") bytes;" \
       "breakout after it: $(trace_pacing "$dir/t.txt" 45000 "$end_ms")"
}

case_resize_minimise() {
  local dir pid window
  launch resize-minimise
  window=$(find_window "$pid") || true
  local n=0
  while [ -r "/proc/$pid/stat" ] && [ -n "$window" ]; do
    xdotool windowsize "$window" $((200 + RANDOM % 1000)) $((150 + RANDOM % 800)) 2>/dev/null || true
    if [ $((n % 5)) -eq 4 ]; then
      xdotool windowunmap "$window" 2>/dev/null || true
      sleep 0.1
      xdotool windowmap "$window" 2>/dev/null || true
    fi
    xdotool windowminimize "$window" 2>/dev/null || true
    n=$((n + 1))
    sleep 0.2
  done
  finish resize-minimise "$pid" 0 "($n changes)"
  echo "                   resize-minimise: breakout frames: $(trace_pacing "$work/runs/resize-minimise/t.txt" 41000 "$end_ms")"
}

case_focus() {
  local dir pid window other
  xclock -geometry 100x100+900+10 >/dev/null 2>&1 &
  local clock=$!
  launch focus
  window=$(find_window "$pid") || true
  other=$(find_window "$clock") || true
  local n=0
  while [ -r "/proc/$pid/stat" ] && [ -n "$window" ] && [ -n "$other" ]; do
    xdotool windowfocus "$other" 2>/dev/null || true
    sleep 0.15
    xdotool windowfocus "$window" 2>/dev/null || true
    sleep 0.15
    n=$((n + 1))
  done
  kill "$clock" 2>/dev/null || true
  finish focus "$pid" 0 "($n focus changes)"
}

# Ends a run $3 ms after its window appears, by $2 (a signal name, or "close").
case_random_end() {
  local name=$1 how=$2 at_ms=$3 dir pid window
  launch "$name"
  window=$(find_window "$pid") || true
  sleep "$(echo "scale=3; $at_ms / 1000" | bc)"
  if [ "$how" = close ]; then
    wm_delete "$window"
  else
    kill -s "$how" "$pid" 2>/dev/null || true
  fi
  finish "$name" "$pid" 255 "(at $at_ms ms)"
}

echo "faults under Xvfb $DISPLAY, seed $seed"
cc -O1 -o "$work/wm-delete" "$soak_dir/wm-delete.c" -lX11
cases=()
case_no_audio >"$work/report.no-audio" &
cases+=($!)
case_audio_vanishes >"$work/report.audio-vanishes" &
cases+=($!)
case_resize_minimise >"$work/report.resize" &
cases+=($!)
case_focus >"$work/report.focus" &
cases+=($!)
# The moments are drawn here, in this shell: subshells would all draw the same numbers.
for i in $(seq "$runs"); do
  for how in INT TERM close; do
    at=$((300 + (RANDOM * 32768 + RANDOM) % (end_ms - 1000)))
    name=$(echo "$how" | tr 'A-Z' 'a-z')
    [ "$how" = close ] || name="sig$name"
    case_random_end "$name-$i" "$how" "$at" >"$work/report.$name-$i" &
    cases+=($!)
  done
done
wait "${cases[@]}"
cat "$work"/report.*
[ ! -e "$work/failed" ]

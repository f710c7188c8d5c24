#!/usr/bin/env bash
# The window's capture keys under Xvfb:
# - Ctrl+F6 and Ctrl+F7 record beside --wav and --record, which go on to the end of the run;
# - Ctrl+F7's stop says "wrote" once the file is complete, while the show goes on;
# - start, stop and start again at once: every recording a number and a file of its own;
# - two windows in one folder: neither replaces the other's captures;
# - an ffmpeg that takes nothing never holds up the show.
source "$(dirname "$0")/lib.sh" "$1"
start_display

# Starts the loader in $WORK/NAME (made here) with these arguments; its stderr in NAME/err.
start_in() {
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  (cd "$WORK/$name" && exec "$LOADER" "$@" 2>err) &
  LOADER_PID=$!
}

# The window of process PID.
window_of() {
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --pid "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window for process $1"
}

# Waits until FILE has COUNT lines (default 1) matching PATTERN: a generous bound, for a loaded
# machine, and only the order of events is checked.
wait_for_lines() {
  local file=$1 pattern=$2 count=${3:-1}
  for _ in $(seq 600); do
    [ "$(grep -c -- "$pattern" "$file" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  sed 's/^/  /' "$file" >&2
  fail "$file never said '$pattern' ($count times)"
}

le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
seconds_of() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

# The keys' recordings start beside the command line's and stop without touching them.
start_in beside --wav live.wav --record live.mkv
id=$(window_of "$LOADER_PID")
sleep 0.5
xdotool key --window "$id" ctrl+F6 ctrl+F7
wait_for_lines "$WORK/beside/err" "recording sound to capture/audio0001.wav"
wait_for_lines "$WORK/beside/err" "recording video to capture/video0001.mkv"
sleep 1
xdotool key --window "$id" ctrl+F6 ctrl+F7
wait_for_lines "$WORK/beside/err" "sound recording stopped: capture/audio0001.wav"
# Said when the file is complete, not when the program ends.
wait_for_lines "$WORK/beside/err" "wrote capture/video0001.mkv"
kill -0 "$LOADER_PID" || fail "the run ended with a recording's stop"
sleep 1
xdotool key --window "$id" Escape
wait_loader
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after ESC with recordings beside --wav and --record"
grep -q "wrote live.mkv" "$WORK/beside/err" || fail "--record's video was not reported written"
# The command line's captures ran from the start to the end: a second longer, at least, on each side.
live=$(le32 "$WORK/beside/live.wav" 40)
key=$(le32 "$WORK/beside/capture/audio0001.wav" 40)
[ "$live" -gt $((key + 2 * 49716)) ] || fail "live.wav holds $live bytes of sound, the key's recording $key"
awk -v l="$(seconds_of "$WORK/beside/live.mkv")" -v k="$(seconds_of "$WORK/beside/capture/video0001.mkv")" \
  'BEGIN { exit !(l > k + 1) }' || fail "live.mkv is not a second longer than the key's video"

# Eight recordings, each stopped and the next started at once, while the one before is still
# being written: eight numbers, eight files.
start_in fast
id=$(window_of "$LOADER_PID")
xdotool key --window "$id" ctrl+F7
for _ in $(seq 7); do
  sleep 0.3
  xdotool key --window "$id" --delay 20 ctrl+F7 ctrl+F7
done
sleep 0.3
xdotool key --window "$id" ctrl+F7
wait_for_lines "$WORK/fast/err" "recording video to" 8
xdotool key --window "$id" Escape
wait_loader
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after fast recordings"
[ "$(grep -o 'wrote capture/video[0-9]*\.mkv' "$WORK/fast/err" | sort -u | wc -l)" -eq 8 ] ||
  fail "eight recordings were not written under eight names"
for n in 1 2 3 4 5 6 7 8; do
  [ -s "$WORK/fast/capture/video000$n.mkv" ] || fail "no capture/video000$n.mkv"
done

# Two windows in one folder, recording at the same time: four files.
mkdir -p "$WORK/two"
(cd "$WORK/two" && exec "$LOADER" 2>first.err) &
first=$!
(cd "$WORK/two" && exec "$LOADER" 2>second.err) &
second=$!
first_id=$(window_of "$first")
second_id=$(window_of "$second")
xdotool key --window "$first_id" ctrl+F6 ctrl+F7
xdotool key --window "$second_id" ctrl+F6 ctrl+F7
for err in first second; do
  wait_for_lines "$WORK/two/$err.err" "recording sound to"
  wait_for_lines "$WORK/two/$err.err" "recording video to"
done
sleep 0.5
xdotool key --window "$first_id" ctrl+F6 ctrl+F7
xdotool key --window "$second_id" ctrl+F6 ctrl+F7
for err in first second; do wait_for_lines "$WORK/two/$err.err" "sound recording stopped"; done
xdotool key --window "$first_id" Escape
xdotool key --window "$second_id" Escape
wait "$first" || fail "the first window ended with $?"
wait "$second" || fail "the second window ended with $?"
for file in audio0001.wav audio0002.wav video0001.mkv video0002.mkv; do
  [ -s "$WORK/two/capture/$file" ] || fail "two windows in one folder left no capture/$file"
done

# An ffmpeg that is busy (so never found stuck) and takes nothing: the show goes on meanwhile.
mkdir -p "$WORK/stuck/bin"
printf '#!/bin/sh\nwhile [ ! -e "$RELEASE" ]; do :; done\nexit 1\n' >"$WORK/stuck/bin/ffmpeg"
chmod +x "$WORK/stuck/bin/ffmpeg"
export RELEASE="$WORK/stuck/release"
PATH="$WORK/stuck/bin:$PATH" start_in stuck --keys 0:space
id=$(window_of "$LOADER_PID")
sleep 1
xdotool key --window "$id" ctrl+F7
wait_for_lines "$WORK/stuck/err" "recording video to capture/video0001.mkv"
# A show held up by the encoder would stand still from its first frames on.
sleep 1
import -window "$id" "$WORK/stuck/a.png"
moved=""
for _ in $(seq 100); do
  import -window "$id" "$WORK/stuck/b.png"
  if [ "$(rmse "$WORK/stuck/a.png" "$WORK/stuck/b.png")" != 0 ]; then moved=yes; break; fi
  sleep 0.2
done
touch "$RELEASE"
[ -n "$moved" ] || fail "the show stood still while ffmpeg took nothing"
xdotool key --window "$id" ctrl+F7
wait_for_lines "$WORK/stuck/err" "capture/video0001.mkv" 2
[ ! -e "$WORK/stuck/capture/video0001.mkv" ] || fail "the failed recording left capture/video0001.mkv"
kill -TERM "$LOADER_PID"
wait_loader
[ "$EXIT_CODE" -eq 1 ] || fail "exit code $EXIT_CODE after a recording failed"
echo "ok"

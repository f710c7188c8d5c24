#!/usr/bin/env bash
# The jump keys under real X input. Ctrl+PgDn six times from the warning reaches the breakout,
# where a key ends the run with exit 0. Ctrl+PgUp in a pong round shows the round's first
# picture again. A pong played with keys, then Ctrl+PgUp (just into the orbit: the game-over)
# and Ctrl+PgDn, goes on as the run without the jumps: the keys played are replayed, each scene
# where the headless run of the same keys has it. A Ctrl+F6 and a Ctrl+F7 recording
# under way end complete before a jump; with --wav the keys only say they do nothing.
source "$(dirname "$0")/lib.sh" "$1"
start_display

# Where each scene is, and what it shows, as the headless run of the same keys has it.
# Ctrl+PgDn adds Enter at the warning and Space at the orbit's last stage, as --start does.
"$LOADER" --headless --keys 0:enter,32174:space --max-ms 33000 \
  --snap 6420:"$WORK/pong-first.png" --snap 32930:"$WORK/breakout.png" 2>/dev/null || true

wait_for_line() {
  for _ in $(seq 200); do grep -q "$1" "$WORK/loader.err" && return 0; sleep 0.05; done
  fail "stderr never said '$1'"
}

# Six Ctrl+PgDn: the snake, the pong, the game-over, the orbit, the credits, the breakout.
start_loader --no-config --clock 00:00:00.00
id=$(window_id)
xdotool windowfocus --sync "$id"
for scene in snake pong gameover orbit credits breakout; do
  xdotool key ctrl+Next
  wait_for_line "Ctrl+PgDn: the $scene at "
done
wait_for_picture "$id" "$WORK/breakout.png"
# Past the last scene the key does nothing, and says so.
xdotool key ctrl+Next
wait_for_line "Ctrl+PgDn: the breakout is the show's last scene"
xdotool key a
wait_loader
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after a key in the breakout reached by Ctrl+PgDn"
grep -q "Ctrl+PgDn: the snake at 0 ms" "$WORK/loader.err" || fail "the warning's Enter was not added at 0 ms"

# Ctrl+PgUp in the first pong round, well past 2 s into it: its first picture again. A Ctrl+F6
# and a Ctrl+F7 recording under way end complete at the jump.
start_loader --no-config --keys 0:enter --start pong
id=$(window_id)
xdotool windowfocus --sync "$id"
wait_for_picture "$id" "$WORK/pong-first.png"
xdotool key ctrl+F6 ctrl+F7
wait_for_line "recording video to capture/video0001.mkv"
sleep 3
xdotool key ctrl+Prior
wait_for_line "Ctrl+PgUp: the pong at 6410 ms"
# The round's first picture stands for 0.8 s: the Pause key holds it while it is looked at, however
# slow a loaded machine makes the looking; the recordings are told of once the show goes on.
xdotool key Pause
wait_for_picture "$id" "$WORK/pong-first.png"
xdotool key Pause
wait_for_line "wrote capture/video0001.mkv"
wait_for_line "sound recording stopped: capture/audio0001.wav"
ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/capture/video0001.mkv" >/dev/null ||
  fail "the video stopped by the jump does not read"
frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \
  "$WORK/capture/video0001.mkv")
[ "$frames" -gt 70 ] || fail "the video stopped by the jump has $frames frames"
[ "$(stat -c %s "$WORK/capture/audio0001.wav")" -gt 44 ] || fail "the sound stopped by the jump is empty"
xdotool key ctrl+F9
wait_loader

# A pong played with keys (at the show's times), then Ctrl+PgUp just into the orbit (back to the
# game-over's start, within 2 s of the orbit's) and Ctrl+PgDn: each scene where the headless run
# of those keys has it, so the pong was replayed as played (DrivenJumps compares the pictures).
keys=0:enter,7000:up,7400:up,9000:down,12000:up
"$LOADER" --headless --keys "$keys" --scenes >"$WORK/scenes" 2>/dev/null || true
start_loader --no-config --keys "$keys" --start orbit
id=$(window_id)
xdotool windowfocus --sync "$id"
wait_for_line "start orbit at"
xdotool key ctrl+Prior
wait_for_line "Ctrl+PgUp: the gameover at "
at=$(sed -n 's/.*Ctrl+PgUp: the gameover at \([0-9]*\) ms.*/\1/p' "$WORK/loader.err")
grep -q "^gameover $at$" "$WORK/scenes" || fail "the game-over jumped to at $at ms is not the headless run's: $(cat "$WORK/scenes")"
xdotool key ctrl+Next
wait_for_line "Ctrl+PgDn: the orbit at "
orbit=$(sed -n 's/.*Ctrl+PgDn: the orbit at \([0-9]*\) ms.*/\1/p' "$WORK/loader.err")
grep -q "^orbit $orbit$" "$WORK/scenes" || fail "the orbit jumped to at $orbit ms is not the headless run's"
# Without the pong's keys the game-over would come at 19755 ms: the pong was replayed as played.
[ "$at" != 19755 ] || fail "the jump replayed the pong without its keys"
xdotool key ctrl+F9
wait_loader

# With a capture of the command line's, the keys say why they do nothing and the show goes on.
start_loader --no-config --keys 0:enter --wav "$WORK/run.wav"
id=$(window_id)
xdotool windowfocus --sync "$id"
sleep 0.5
xdotool key ctrl+Next
wait_for_line "Ctrl+PgDn: no jumps in a run the command line records (--wav)"
xdotool key ctrl+F9
wait_loader
[ "$EXIT_CODE" = 255 ] || fail "exit code $EXIT_CODE for Ctrl+F9 after a refused jump"
[ -s "$WORK/run.wav" ] || fail "the --wav of a run with a refused jump is missing"
echo "ok"

#!/usr/bin/env bash
# Real X key presses: Alt+Enter and F11 switch full screen and back, Ctrl+F5
# writes the picture as --snap would, Ctrl+F6 and Ctrl+F7 record (the video with the scene's
# chapter), Ctrl+F8 mutes,
# and the show never sees these keys: ESC typed afterwards still finds the
# warning waiting and ends it with exit 0.
source "$(dirname "$0")/lib.sh" "$1"
start_display
# Full screen is the window manager's to grant.
openbox --sm-disable >/dev/null 2>&1 &
sleep 0.5
"$LOADER" --headless --keys 1000:esc --snap 500:"$WORK/headless.png" 2>/dev/null
start_loader --keys 20000:space
id=$(window_id)
wait_for_picture "$id" "$WORK/headless.png"
xdotool windowfocus --sync "$id"
read -r w0 h0 < <(window_size "$id")

toggle_and_check() {
  local keys=$1 want=$2
  xdotool key "$keys"
  for _ in $(seq 40); do
    read -r w h < <(window_size "$id")
    [ "${w}x${h}" = "$want" ] && return 0
    sleep 0.05
  done
  fail "after $keys the window is ${w}x${h}, not $want"
}
toggle_and_check alt+Return 1280x1024
toggle_and_check alt+Return "${w0}x${h0}"
toggle_and_check F11 1280x1024
toggle_and_check F11 "${w0}x${h0}"

xdotool key ctrl+F5
# Each name is taken, as an empty file, when the capture starts: the line says it is written.
for _ in $(seq 100); do grep -q "wrote capture/image0001.png" "$WORK/loader.err" && break; sleep 0.05; done
[ -f "$WORK/capture/image0001.png" ] || fail "Ctrl+F5 wrote no capture/image0001.png"
[ -f "$WORK/capture/image0001-raw.png" ] || fail "Ctrl+F5 wrote no capture/image0001-raw.png"
grep -q "capture/image0001.png" "$WORK/loader.err" || fail "the capture's path was not printed"

grep -q "capture/image0001-raw.png" "$WORK/loader.err" || fail "the raw capture's path was not printed"
# The picture as the window shows it, at 4:3, and the PC's own picture beside it.
[ "$(identify -format '%wx%h' "$WORK/capture/image0001.png")" = 960x720 ] || fail "the capture is not 960x720"
[ "$(identify -format '%wx%h' "$WORK/capture/image0001-raw.png")" = 720x400 ] || fail "the raw capture is not 720x400"
diff=$(rmse "$WORK/capture/image0001-raw.png" "$WORK/headless.png")
awk -v d="$diff" 'BEGIN { exit !(d < 0.01) }' || fail "the raw capture differs from the headless snapshot: rmse $diff"
convert "$WORK/headless.png" -filter triangle -resize '960x720!' "$WORK/headless43.png"
diff=$(rmse "$WORK/capture/image0001.png" "$WORK/headless43.png")
awk -v d="$diff" 'BEGIN { exit !(d < 0.01) }' || fail "the 4:3 capture is not the snapshot at 4:3: rmse $diff"

# Sound and video recordings start and stop with their keys; the title says [REC] meanwhile.
xdotool key ctrl+F6 ctrl+F7
sleep 1
title=$(xdotool getwindowname "$id")
[ "$title" = "loader [REC]" ] || fail "the title is '$title' while recording"
xdotool key ctrl+F6 ctrl+F7
# The stop says "wrote" once the video is complete, while the show goes on. The bound is only
# there for a machine under load; it takes a fraction of a second.
for _ in $(seq 200); do grep -q "wrote capture/video0001.mkv" "$WORK/loader.err" && break; sleep 0.05; done
grep -q "wrote capture/video0001.mkv" "$WORK/loader.err" || fail "Ctrl+F7's stop did not say the video was written"
grep -q "sound recording stopped: capture/audio0001.wav" "$WORK/loader.err" || fail "Ctrl+F6's stop was not said"
[ -s "$WORK/capture/audio0001.wav" ] || fail "Ctrl+F6 wrote no capture/audio0001.wav"
[ -s "$WORK/capture/video0001.mkv" ] || fail "Ctrl+F7 wrote no capture/video0001.mkv"
# Made at the warning, the video is one chapter: the warning's.
titles=$(ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 "$WORK/capture/video0001.mkv" | tr '\n' ' ')
[ "$titles" = "warning " ] || fail "Ctrl+F7's video has the chapters '$titles', not the warning's alone"
xdotool key ctrl+F8
sleep 0.3
title=$(xdotool getwindowname "$id")
[ "$title" = "loader [MUTED]" ] || fail "the title is '$title' after Ctrl+F8"

xdotool key Escape
wait_loader
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after ESC"
echo "ok"

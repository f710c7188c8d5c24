#!/usr/bin/env bash
# The mouse pointer over the picture: shown while it moves, hidden after two seconds
# without motion, back at the next motion, and hidden at once on going full screen.
source "$(dirname "$0")/lib.sh" "$1"
cc -O1 -o "$WORK/pointer-shown" "$(dirname "$0")/tools/pointer-shown.c" -lX11 -lXfixes || fail "cannot build pointer-shown"
start_display
# Full screen is the window manager's to grant.
openbox --sm-disable >/dev/null 2>&1 &
sleep 0.5
start_loader --keys 60000:esc
id=$(window_id)
pointer() { "$WORK/pointer-shown"; }

xdotool mousemove --window "$id" 200 150
sleep 0.5
[ "$(pointer)" = shown ] || fail "the pointer is hidden while it moves"
sleep 2.5
[ "$(pointer)" = hidden ] || fail "the pointer still shows after 2.5 s without motion"
xdotool mousemove --window "$id" 240 180
sleep 0.5
[ "$(pointer)" = shown ] || fail "the pointer did not come back when the mouse moved"
xdotool windowfocus --sync "$id"
xdotool key F11
sleep 1
[ "$(pointer)" = hidden ] || fail "the pointer shows in full screen"
xdotool mousemove 400 300
sleep 0.5
[ "$(pointer)" = shown ] || fail "the pointer did not come back in full screen when the mouse moved"

kill -TERM "$LOADER_PID"
wait_loader
[ "$EXIT_CODE" -eq 255 ] || fail "exit code $EXIT_CODE after SIGTERM"
echo "ok"

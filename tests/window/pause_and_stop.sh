#!/usr/bin/env bash
# Pause freezes the show's time (the scripted ESC comes that much later) and the
# key that ends the pause is not passed on; SIGTERM ends the program with 255.
source "$(dirname "$0")/lib.sh" "$1"
start_display
start=$(date +%s%N)
start_loader --keys 2000:esc
id=$(window_id)
xdotool windowfocus --sync "$id"
sleep 0.5
xdotool key Pause
sleep 0.3
title=$(xdotool getwindowname "$id")
[ "$title" = "loader [PAUSED]" ] || fail "the title is '$title' during the pause"
sleep 1.5
# Any other key would take the warning on to the graphics, and the ESC at 2000 ms would not end it.
xdotool key x
wait_loader
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE: the key that ended the pause reached the show?"
[ "$elapsed_ms" -ge 3500 ] || fail "the run took $elapsed_ms ms: the pause did not stop the show's clock"

start_loader --keys 60000:esc
id=$(window_id)
sleep 0.3
kill -TERM "$LOADER_PID"
wait_loader
[ "$EXIT_CODE" -eq 255 ] || fail "exit code $EXIT_CODE after SIGTERM"

# No display at all: a clear message and exit 1.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY "$LOADER" --keys 0:esc 2>"$WORK/nodisplay.err" || code=$?
[ "$code" -eq 1 ] || fail "exit code $code without a display"
grep -q -- "--headless" "$WORK/nodisplay.err" || fail "no --headless hint: $(cat "$WORK/nodisplay.err")"
echo "ok: paused run took $elapsed_ms ms"

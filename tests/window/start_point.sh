#!/usr/bin/env bash
# --start in the window: the run up to the breakout goes by unseen on the virtual clock, exactly
# as headless, then the window shows the breakout in real time (without it the breakout comes
# after 33 s), where a key typed ends the show with exit 0; its video is the breakout alone.
source "$(dirname "$0")/lib.sh" "$1"
start_display
keys=0:enter,33000:space
"$LOADER" --headless --keys "$keys" --max-ms 36000 --snap 35000:"$WORK/breakout.png" --trace "$WORK/headless.trace" 2>/dev/null || true
start_loader --no-config --keys "$keys" --start breakout --trace "$WORK/window.trace" --record "$WORK/v.mkv"
id=$(window_id)
wait_for_picture "$id" "$WORK/breakout.png"
grep -q '^loader: --start breakout at 33754 ms; keys added: none$' "$WORK/loader.err" || fail "the start was not named on stderr"
xdotool windowfocus --sync "$id"
xdotool key a
wait_loader
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after a key in the breakout"
# Every line up to the breakout's first Delay, on the virtual clock: the same as headless.
before=$(grep -n '^delay [0-9]* 33754 ' "$WORK/headless.trace" | cut -d: -f1)
[ -n "$before" ] || fail "the headless trace has no Delay at the breakout's start"
cmp <(head -n "$before" "$WORK/headless.trace") <(head -n "$before" "$WORK/window.trace") ||
  fail "the window's run up to the breakout is not the headless run"
# The video begins at the start point, in the breakout, its one chapter.
titles=$(ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 "$WORK/v.mkv" | tr '\n' ' ')
[ "$titles" = "breakout " ] || fail "the video's chapters are '$titles'"
echo "ok"

#!/usr/bin/env bash
# The window shows the warning as the --snap PNG of the same moment, at 4:3 in
# the middle of a window of any shape, with black bars beside it.
source "$(dirname "$0")/lib.sh" "$1"
start_display
start_loader --keys 6000:esc --snap 1500:snap.png
id=$(window_id)
read -r w h < <(window_size "$id")
[ $((w * 3)) -eq $((h * 4)) ] || fail "the window opens at ${w}x${h}, not 4:3"
[ "$w" -le $((1280 * 90 / 100)) ] || fail "the window ${w}x${h} does not leave room on a 1280x1024 desktop"

# A wide window: the picture keeps its proportions.
xdotool windowmove "$id" 0 0 windowsize "$id" 1200 700
sleep 2.5
import -window "$id" "$WORK/shot.png"
read -r sw sh < <(identify -format '%w %h\n' "$WORK/shot.png")
[ "$sw" -eq 1200 ] && [ "$sh" -eq 700 ] || fail "the window is ${sw}x${sh} after resizing to 1200x700"
view=$(four_by_three "$sw" "$sh")
[ -f "$WORK/snap.png" ] || fail "no snapshot"

# Both at the same coarse grid (8x8 blocks of the 720x400 text picture).
convert "$WORK/shot.png" -crop "$view" +repage -filter box -resize '90x50!' -colorspace gray "$WORK/view.png"
convert "$WORK/snap.png" -filter box -resize '90x50!' -colorspace gray "$WORK/expected.png"
# The same picture stretched over the whole window, as a wrong answer to measure against.
convert "$WORK/shot.png" -filter box -resize '90x50!' -colorspace gray "$WORK/stretched.png"
good=$(rmse "$WORK/view.png" "$WORK/expected.png")
bad=$(rmse "$WORK/stretched.png" "$WORK/expected.png")
awk -v g="$good" -v b="$bad" 'BEGIN { exit !(g < 0.04 && g * 2 < b) }' ||
  fail "the window's picture differs from the snapshot: rmse $good (stretched: $bad)"

# The bars left and right of the picture are black.
bars=$(convert "$WORK/shot.png" -crop "$(( (sw - ${view%%x*}) / 2 ))x${sh}+0+0" +repage -format '%[fx:maxima]' info:)
awk -v m="$bars" 'BEGIN { exit !(m == 0) }' || fail "the bar beside the picture is not black ($bars)"

wait_loader
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after ESC"
echo "ok: rmse $good against the snapshot, $bad stretched"

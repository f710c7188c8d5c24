#!/usr/bin/env bash
# The window shows at most one picture per frame of the VGA's 70 Hz, and one for
# every frame in which the show changed the picture: the snake's Delay(5) steps
# come three to a frame, and each frame shows where the balls are at its end.
source "$(dirname "$0")/lib.sh" "$1"
start_display
KEYS=100:space
RUN_MS=5600

# The frames in which the picture changed, from the headless trace of the same run.
(cd "$WORK" && "$LOADER" --headless --keys "$KEYS" --max-ms "$RUN_MS" --trace trace.txt 2>/dev/null) || true
changed=$(awk '$1 == "delay" { slot = int($3 * 70 / 1000); if ($5 != last && slot != lastslot) { n++; lastslot = slot } last = $5 }
               END { print n + 0 }' "$WORK/trace.txt")
delays=$(grep -c '^delay' "$WORK/trace.txt")
[ "$changed" -gt 100 ] || fail "the trace shows only $changed frames with a change"

start_loader --keys "$KEYS" --max-ms "$RUN_MS" --stats
wait_loader
shown=$(sed -n 's/.* \([0-9]*\) pictures shown.*/\1/p' "$WORK/loader.err")
[ -n "$shown" ] || fail "no statistics"
# A few more for the warning and the change of mode; fewer only when a loaded machine ran late.
[ "$shown" -le $((changed + 5)) ] || fail "$shown pictures shown for $changed frames with a change ($delays Delays)"
[ "$shown" -ge $((changed * 7 / 10)) ] || fail "only $shown pictures shown for $changed frames with a change"
echo "ok: $shown pictures shown for $changed frames with a change ($delays Delays)"

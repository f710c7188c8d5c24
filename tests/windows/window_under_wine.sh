#!/usr/bin/env bash
# The Windows program's window under Wine on Xvfb: it opens and shows the warning; Ctrl+F5 writes
# the next numbered picture into capture/; Escape ends the run with 0 and leaves the window's
# state under %LOCALAPPDATA%; Ctrl+F9 ends it with 255. With LOADER_FFMPEG_STAND_IN (the folder of
# the stand-in ffmpeg.exe), Ctrl+F7 records beside --record, each a video of what the window showed.
# Usage: window_under_wine.sh LOADER (a program that runs loader.exe with the native command line,
# as build-windows/loader-wine does).
source "$(dirname "$0")/../window/lib.sh" "$1"
start_display
# The warning as the headless run shows it, and the same through the window.
"$LOADER" --headless --keys 1000:esc --snap 500:"$WORK/headless.png" 2>/dev/null
[ -f "$WORK/headless.png" ] || fail "the headless run wrote no snapshot"

# Wine sets %LOCALAPPDATA% itself, to the user's folder in its prefix.
settings="${WINEPREFIX:?}/drive_c/users/$(id -un)/AppData/Local/loader/state.toml"
rm -f "$settings"
mkdir -p "$WORK/capture"
touch "$WORK/capture/image0003.png" "$WORK/capture/音楽.png"
start_loader --keys 60000:esc
id=$(window_id)
wait_for_picture "$id" "$WORK/headless.png"
xdotool windowfocus --sync "$id"
# Ctrl+F5 numbers its picture past those in capture/, whatever else the folder holds.
xdotool key ctrl+F5
for _ in $(seq 60); do [ -f "$WORK/capture/image0004-raw.png" ] && break; sleep 0.05; done
[ -f "$WORK/capture/image0004.png" ] || fail "Ctrl+F5 wrote no capture/image0004.png: $(ls "$WORK/capture")"
xdotool key Escape
wait_loader
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape at the warning"
[ -f "$settings" ] || fail "no state in %LOCALAPPDATA%\\loader"
grep -q '^\[window\]' "$settings" || fail "the state file has no [window] table"
[ ! -e "$XDG_STATE_HOME/loader" ] || fail "the Windows program wrote its state under XDG_STATE_HOME"
rm -f "$settings"

start_loader --keys 60000:esc
id=$(window_id)
wait_for_picture "$id" "$WORK/headless.png"
xdotool windowfocus --sync "$id"
xdotool key ctrl+F9
wait_loader
[ "$EXIT_CODE" -eq 255 ] || fail "exit code $EXIT_CODE after Ctrl+F9"

# Lines on the loader's stderr, waited for.
wait_for_line() {
  for _ in $(seq 400); do grep -q "$1" "$WORK/loader.err" && return 0; sleep 0.05; done
  fail "the loader never said '$1'"
}
# The frames a video of the stand-in's holds, as it saw them come through the pipe.
frames_of() { grep -a '^frames=' "$1" | cut -d= -f2; }
recorded=""
if [ -n "${LOADER_FFMPEG_STAND_IN:-}" ]; then
  export WINEPATH="Z:${LOADER_FFMPEG_STAND_IN//\//\\}"
  rm -rf "$WORK/capture"
  start_loader --keys 60000:esc --record live.mkv
  id=$(window_id)
  wait_for_picture "$id" "$WORK/headless.png"
  xdotool windowfocus --sync "$id"
  xdotool key ctrl+F7
  wait_for_line "recording video to capture.video0001.mkv"
  sleep 1
  xdotool key ctrl+F7
  wait_for_line "wrote capture.video0001.mkv"
  xdotool key Escape
  wait_loader
  [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape while recording"
  grep -q "wrote live.mkv" "$WORK/loader.err" || fail "--record's video was not reported written"
  key=$(frames_of "$WORK/capture/video0001.mkv")
  live=$(frames_of "$WORK/live.mkv")
  # Ctrl+F7's recording in the middle of the run, --record's from its start to its end around it.
  [ "${key:-0}" -gt 0 ] || fail "Ctrl+F7's video holds no frames"
  [ "${live:-0}" -gt "$key" ] || fail "--record's video holds ${live:-no} frames, Ctrl+F7's $key"
  unset WINEPATH
  recorded=", Ctrl+F7 and --record recorded"
fi
echo "ok: the window under Wine opened, Escape gave 0 and Ctrl+F9 255$recorded"

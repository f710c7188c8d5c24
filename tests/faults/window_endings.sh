#!/usr/bin/env bash
# Faults around the window under Xvfb, each ending as documented with a whole trace
# and no temporary file left:
# - closed by the window manager in the middle of the graphics: exit 255, and the WAV,
#   DRO and video it was recording are whole;
# - SIGINT in the middle of the graphics: the same;
# - no audio device at all: one warning line, and the show runs (ESC at the warning: 0);
# - the audio device failing after a second: the show goes on (SIGTERM later: 255);
# - the window resized by another client past the largest: asked back, the show goes on;
# - a sound server that stops answering: closing its device is given up on, exit 0 as the run's;
# - destroyed by another client, Ctrl+F9, and the X server killed: exit 255, captures whole;
# - a sound recording of Ctrl+F6 on a full disk: its stop says it failed, no file is left, exit 1;
# - the X server gone while the window is taken down after SIGTERM: the program still ends, 255.
# Usage: window_endings.sh LOADER   (Xvfb picks a display that is free)
set -euo pipefail
LOADER=$(realpath "$1")
WORK=$(mktemp -d /tmp/loader-faults-XXXXXX)
LOADER_PID=""
SILENT_READER=""
# The window's remembered settings stay in the test's own folder, never the user's.
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"

cleanup() {
  [ -n "$LOADER_PID" ] && kill -KILL "$LOADER_PID" 2>/dev/null || true
  [ -n "$SILENT_READER" ] && kill "$SILENT_READER" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "$0")/../support/xvfb.sh"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/run/err" ] && sed 's/^/loader: /' "$WORK/run/err" >&2
  exit 1
}

# A display of its own even when other test runs have Xvfb servers going.
xvfb_start 1024x768x24 || fail "no X display"
cc -O1 -o "$WORK/wm-delete" "$(dirname "$0")/../../scripts/soak/wm-delete.c" -lX11 || fail "cannot build wm-delete"

# Runs the loader in a fresh folder with a trace; with LIMIT_KB set, no file it writes
# may grow past that, as after 'ulimit -f' in a shell.
start() {
  rm -rf "$WORK/run"
  mkdir -p "$WORK/run"
  if [ -n "${LIMIT_KB:-}" ]; then
    (cd "$WORK/run" && exec bash -c 'ulimit -f "$0"; exec "$@"' "$LIMIT_KB" \
      "$LOADER" --trace t.txt "$@" >out 2>err) &
  else
    (cd "$WORK/run" && exec "$LOADER" --trace t.txt "$@" >out 2>err) &
  fi
  LOADER_PID=$!
}

window() {
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --pid "$LOADER_PID" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no loader window appeared"
}

# Waits for the end; checks the code, the trace's last line and the temporaries.
expect_end() {
  local expected=$1 what=$2 code=0
  wait "$LOADER_PID" || code=$?
  LOADER_PID=""
  [ "$code" -eq "$expected" ] || fail "$what: exit $code, not $expected"
  [ "$(tail -n 1 "$WORK/run/t.txt" | awk '{ print $1, $3 }')" = "exit $expected" ] ||
    fail "$what: the trace does not end in 'exit T $expected'"
  [ -z "$(find "$WORK/run" -name '.*')" ] || fail "$what: temporary files left: $(ls -A "$WORK/run")"
}

le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }

# The WAV, DRO and video of a run are whole: sizes in their headers match the files,
# and ffprobe reads the sound and the video.
expect_whole_captures() {
  local what=$1 run=$WORK/run
  local wav_size dro_size codemap
  wav_size=$(stat -c %s "$run/a.wav")
  [ "$(le32 "$run/a.wav" 4)" -eq $((wav_size - 8)) ] || fail "$what: the WAV's RIFF size is not its file's"
  ffprobe -v error "$run/a.wav" || fail "$what: ffprobe cannot read the WAV"
  dro_size=$(stat -c %s "$run/a.dro")
  codemap=$(od -An -tu1 -j 25 -N1 "$run/a.dro" | tr -d ' ')
  [ "$dro_size" -eq $((26 + codemap + 2 * $(le32 "$run/a.dro" 12))) ] || fail "$what: the DRO's pair count is not its size"
  [ "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$run/v.mkv" | cut -d. -f1)" -ge 1 ] ||
    fail "$what: the video is not a second long"
}

export SDL_AUDIODRIVER=dummy
captures=(--wav a.wav --dro a.dro --record v.mkv)

start --keys 0:space "${captures[@]}"
id=$(window)
sleep 2
"$WORK/wm-delete" "$id"
expect_end 255 "closing the window"
expect_whole_captures "closing the window"

start --keys 0:space "${captures[@]}"
window >/dev/null
sleep 2
kill -INT "$LOADER_PID"
expect_end 255 "SIGINT"
expect_whole_captures "SIGINT"

# Destroyed by another X client (as xdotool windowclose or xkill do): no WM_DELETE to answer,
# only errors for a window that is gone, which must end the run like closing it.
start --keys 0:space "${captures[@]}"
id=$(window)
sleep 2
xdotool windowclose "$id"
expect_end 255 "destroying the window"
expect_whole_captures "destroying the window"

# Ctrl+F9 ends at once, every capture finished.
start --keys 0:space "${captures[@]}"
id=$(window)
sleep 2
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
xdotool key --window "$id" ctrl+F9
expect_end 255 "Ctrl+F9"
expect_whole_captures "Ctrl+F9"

SDL_AUDIODRIVER=none-such start --keys 1000:esc
expect_end 0 "no audio device"
[ "$(grep -c warning "$WORK/run/err")" -eq 1 ] || fail "no audio device: not one warning line"

# The disk driver's file stops growing at the size limit, and the device fails there. The
# device is held still until the show's first register write, so a sound capture (Ctrl+F6,
# which stops at the limit as well) makes it run before that.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw
LIMIT_KB=100 start --keys 0:space
xdotool key --window "$(window)" ctrl+F6
sleep 3
kill -0 "$LOADER_PID" 2>/dev/null || fail "the show ended when the audio device failed"
kill -TERM "$LOADER_PID"
# The sound recording stopped at the limit as well: a capture not completed.
expect_end 1 "audio device failing"
[ "$(stat -c %s "$WORK/run/audio.raw")" -eq 102400 ] || fail "the audio device did not reach its limit"
unset SDL_DISKAUDIOFILE
export SDL_AUDIODRIVER=dummy

# Another client makes the window 33000x33000 (X11 allows it), past what a surface can address:
# the window is asked back within the desktop and the show goes on.
start --keys 0:space --wav a.wav
id=$(window)
sleep 1
xdotool windowsize "$id" 33000 33000
sleep 2
kill -0 "$LOADER_PID" 2>/dev/null || fail "a window resized to 33000x33000: the program died"
eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(WIDTH|HEIGHT)=')"
width=$WIDTH height=$HEIGHT
[ "$width" -le 8192 ] && [ "$height" -le 8192 ] || fail "a window resized to 33000x33000 stays ${width}x${height}"
kill -TERM "$LOADER_PID"
expect_end 255 "a window resized to 33000x33000"

# A sound server that stops answering: the disk driver writes into a FIFO whose reader never
# reads, so from its first 64 KB on the device's thread waits in a write, as on a stopped
# server, and closing the device would wait for it for ever. The show ends as usual, closing is
# given up on, the live WAV is whole, and the exit code is the run's.
mkfifo "$WORK/speaker"
sleep 600 <"$WORK/speaker" &
SILENT_READER=$!
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/speaker start --keys 3000:esc --wav a.wav
for _ in $(seq 300); do kill -0 "$LOADER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$LOADER_PID" 2>/dev/null && fail "a sound server that stopped answering: still running 30 s on"
expect_end 0 "a sound server that stopped answering"
grep -q "sound device did not close" "$WORK/run/err" || fail "a sound server that stopped answering: no warning"
grep -q "stopped playing .* before the capture ended" "$WORK/run/err" ||
  fail "a sound server that stopped answering: the WAV's early end is not told"
[ "$(le32 "$WORK/run/a.wav" 4)" -eq $(($(stat -c %s "$WORK/run/a.wav") - 8)) ] ||
  fail "a sound server that stopped answering: the WAV is not whole"
kill "$SILENT_READER" 2>/dev/null || true
SILENT_READER=""

# A sound recording (Ctrl+F6) on a disk that fills: its stop says it failed, and no file of its
# name is left. The run then ends with 1, as for any capture not completed.
LIMIT_KB=64 start
id=$(window)
xdotool key --window "$id" ctrl+F6
for _ in $(seq 300); do grep -q "recording sound to capture/audio0001.wav" "$WORK/run/err" && break; sleep 0.1; done
grep -q "recording sound to capture/audio0001.wav" "$WORK/run/err" || fail "Ctrl+F6 started no recording"
# 64 KB are a little more than half a second of sound.
sleep 2
xdotool key --window "$id" ctrl+F6
for _ in $(seq 300); do grep -q "sound recording" "$WORK/run/err" && break; sleep 0.1; done
grep -q "sound recording: could not write capture/audio0001.wav" "$WORK/run/err" ||
  fail "a sound recording on a full disk: its failure was not said"
! grep -q "sound recording stopped" "$WORK/run/err" || fail "a sound recording on a full disk was reported stopped"
[ ! -e "$WORK/run/capture/audio0001.wav" ] || fail "a sound recording on a full disk left capture/audio0001.wav"
kill -TERM "$LOADER_PID"
expect_end 1 "a sound recording on a full disk"

# The X server goes away under the window: the run ends as when the window closes. Last,
# as it takes the display with it.
start --keys 0:space "${captures[@]}"
window >/dev/null
sleep 2
kill -TERM "$XVFB_PID"
{ wait "$XVFB_PID"; } 2>/dev/null || true
XVFB_PID=
expect_end 255 "losing the X server"
expect_whole_captures "losing the X server"
grep -q "the display went away" "$WORK/run/err" || fail "losing the X server: no message"

# SIGTERM at the warning with the X server stopped: the run ends and its window's teardown waits on
# the server. The server then dies: the wait must end the program, not turn for ever.
xvfb_start 1024x768x24 || fail "no second X display"
start
window >/dev/null
sleep 0.5
kill -STOP "$XVFB_PID"
kill -TERM "$LOADER_PID"
sleep 1
kill -KILL "$XVFB_PID"
{ wait "$XVFB_PID"; } 2>/dev/null || true
XVFB_PID=
for _ in $(seq 200); do kill -0 "$LOADER_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$LOADER_PID" 2>/dev/null && fail "losing the X server in the teardown: still running 20 s later"
expect_end 255 "losing the X server in the teardown"
echo "ok"

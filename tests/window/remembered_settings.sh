#!/usr/bin/env bash
# Runs in the window under a window manager, one after another, with settings folders of their
# own: the size and place a run leaves, its F11 and its Ctrl+F8 are where the next run starts,
# kept in the state file; options hold for their run only; the preferences file is read and never
# written, its comments and its mode kept, a link there never written through; --no-config
# neither reads nor writes; a damaged state file is one warning line and is left as it is; a
# state that cannot be written is a warning that changes no exit code.
source "$(dirname "$0")/lib.sh" "$1"
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
SETTINGS="$XDG_STATE_HOME/loader/state.toml"
PREFERENCES="$XDG_CONFIG_HOME/loader/settings.toml"
start_display
openbox --sm-disable >/dev/null 2>&1 &
sleep 0.5

# The window manager's frame around a client window: its ancestor just below the root.
frame_of() {
  local id=$1 parent
  for _ in $(seq 10); do
    parent=$(xwininfo -children -id "$id" | awk '/Parent window id:/{print $4}')
    [ "$parent" = "$ROOT" ] && break
    id=$parent
  done
  echo "$id"
}
# "X Y" of a window's frame as the window manager placed it.
frame_place() {
  xwininfo -id "$(frame_of "$1")" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}'
}
ROOT=$(xwininfo -root | awk '/Window id:/{print $4}')

# Waits until window ID is W x H.
wait_size() {
  local id=$1 want=$2 w h
  for _ in $(seq 60); do
    read -r w h < <(window_size "$id")
    [ "${w}x${h}" = "$want" ] && return 0
    sleep 0.05
  done
  fail "the window is ${w}x${h}, not $want${3:+ ($3)}"
}

# One run in the window, ended with ESC at the warning (exit 0 whatever the settings did).
# Usage: run_window NAME [loader options...]; does what the function ACTIONS says meanwhile.
run_window() {
  local name=$1
  shift
  start_loader "$@"
  ID=$(window_id)
  sleep 0.3
  xdotool windowfocus --sync "$ID"
  actions "$ID"
  xdotool key Escape
  wait_loader
  [ "$EXIT_CODE" -eq 0 ] || fail "$name: exit code $EXIT_CODE"
  cp "$WORK/loader.err" "$WORK/$name.err"
}

has() { grep -qx "$1" "$SETTINGS" || fail "${2:-}: the state file has no '$1': $(tr '\n' '|' <"$SETTINGS")"; }
lacks() { ! grep -q "^$1 = " "$SETTINGS" || fail "${2:-}: the state file has '$1': $(tr '\n' '|' <"$SETTINGS")"; }

# 1: resized, moved, muted.
actions() {
  xdotool windowsize "$1" 800 600
  wait_size "$1" 800x600
  xdotool windowmove "$1" 100 80
  sleep 0.3
  xdotool key ctrl+F8
  sleep 0.3
}
run_window first
for line in "width = 800" "height = 600" "x = 100" "y = 80" "mute = true"; do
  has "$line" "after the first run"
done
for key in fullscreen scaling scanlines volume; do lacks "$key" "after the first run"; done
! grep -q "settings\|state" "$WORK/first.err" || fail "the first run, with no file yet, said: $(cat "$WORK/first.err")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "the first run wrote in the preferences' folder: $(ls -AR "$XDG_CONFIG_HOME")"

# 2: opens as the first left it, muted; resized and moved again, then full screen.
actions() {
  wait_size "$1" 800x600 "as the first run left it"
  [ "$(frame_place "$1")" = "100 80" ] || fail "the second run's frame is at $(frame_place "$1"), not 100 80"
  [ "$(xdotool getwindowname "$1")" = "loader [MUTED]" ] || fail "the second run is not muted"
  xdotool windowsize "$1" 720 540
  wait_size "$1" 720x540
  xdotool windowmove "$1" 150 120
  sleep 0.3
  xdotool key F11
  wait_size "$1" 1280x1024 "full screen"
}
run_window second --scaling nearest --volume 40
for line in "fullscreen = true" "width = 720" "height = 540" "x = 150" "y = 120" "mute = true"; do
  has "$line" "after the second run"
done
# The options held for their run only.
for key in scaling volume; do lacks "$key" "after the second run"; done

# 3: starts in full screen and leaves it for the window the second run had.
actions() {
  wait_size "$1" 1280x1024 "started in full screen"
  xdotool key F11
  wait_size "$1" 720x540 "out of full screen"
  [ "$(frame_place "$1")" = "150 120" ] || fail "out of full screen the frame is at $(frame_place "$1"), not 150 120"
}
run_window third
has "fullscreen = false" "after the third run"

# 4: --no-config: the default window, not muted, and the file as it was.
cp "$SETTINGS" "$WORK/kept.toml"
touch -d '2001-01-01' "$SETTINGS"
actions() {
  read -r w h < <(window_size "$1")
  [ "${w}x${h}" != 720x540 ] || fail "--no-config opened the remembered size"
  [ "$(xdotool getwindowname "$1")" = "loader" ] || fail "--no-config started muted"
  xdotool key ctrl+F8
}
run_window no-config --no-config
cmp -s "$SETTINGS" "$WORK/kept.toml" || fail "--no-config changed the file"
[ "$(stat -c %Y "$SETTINGS")" = "$(date -d 2001-01-01 +%s)" ] || fail "--no-config replaced the file"

# 5: a damaged state, good but for one value: one line, the defaults, and the file as it was.
printf '[window]\nwidth = 720\nheight = 540\nx = 40000\ny = 0\n' >"$SETTINGS"
cp "$SETTINGS" "$WORK/damaged.toml"
actions() {
  read -r w h < <(window_size "$1")
  [ "${w}x${h}" != 720x540 ] || fail "a damaged file gave its size"
  xdotool key ctrl+F8
}
run_window damaged
[ "$(grep -c state "$WORK/damaged.err")" -eq 1 ] || fail "a damaged file: $(cat "$WORK/damaged.err")"
grep -qx "loader: window state file $SETTINGS: window.x is 40000, not -32767 to 32767; starting afresh and leaving the file as it is" \
  "$WORK/damaged.err" || fail "a damaged file: $(cat "$WORK/damaged.err")"
cmp -s "$SETTINGS" "$WORK/damaged.toml" || fail "the damaged state file was written over"

# 6: preferences with comments: full screen at start, read and never written. The state file a
# link to the user's notes, which are not TOML: never written through.
mkdir -p "$XDG_CONFIG_HOME/loader"
printf '# Mine.\n[window]\nfullscreen = true  # always\nscanlines = true\n' >"$PREFERENCES"
touch -d '2001-01-01' "$PREFERENCES"
printf 'my notes\n' >"$WORK/notes.txt"
chmod 600 "$WORK/notes.txt"
ln -sf "$WORK/notes.txt" "$SETTINGS"
actions() { wait_size "$1" 1280x1024 "full screen preferred"; }
run_window preferred
grep -q "^loader: window state file $SETTINGS: line 1: .*; starting afresh and leaving the file as it is\$" \
  "$WORK/preferred.err" || fail "a state file linked to notes: $(cat "$WORK/preferred.err")"
[ "$(cat "$PREFERENCES")" = "$(printf '# Mine.\n[window]\nfullscreen = true  # always\nscanlines = true')" ] ||
  fail "the preferences were changed: $(cat "$PREFERENCES")"
[ "$(stat -c %Y "$PREFERENCES")" = "$(date -d 2001-01-01 +%s)" ] || fail "the preferences file was replaced"
[ "$(cat "$WORK/notes.txt")" = "my notes" ] && [ "$(stat -c %a "$WORK/notes.txt")" = 600 ] ||
  fail "the notes the state file links to were written over: mode $(stat -c %a "$WORK/notes.txt"), $(cat "$WORK/notes.txt")"

# 7: the preferences a link to the notes: one warning line, the defaults, the notes as they were.
rm -f "$SETTINGS" "$PREFERENCES"
ln -s "$WORK/notes.txt" "$PREFERENCES"
actions() { :; }
run_window linked
grep -q "^loader: settings file $PREFERENCES: line 1: .*; using the defaults\$" "$WORK/linked.err" ||
  fail "preferences linked to notes: $(cat "$WORK/linked.err")"
[ "$(cat "$WORK/notes.txt")" = "my notes" ] && [ "$(stat -c %a "$WORK/notes.txt")" = 600 ] ||
  fail "the notes the preferences link to were written over: mode $(stat -c %a "$WORK/notes.txt"), $(cat "$WORK/notes.txt")"
[ -L "$PREFERENCES" ] || fail "the preferences' link was replaced"

# 8: a file where the state's folder should be: a warning, exit code 0 all the same.
rm -rf "$XDG_STATE_HOME/loader" "$PREFERENCES"
echo "not a folder" >"$XDG_STATE_HOME/loader"
run_window unwritable
grep -q "^loader: warning: the settings were not kept: cannot make the folder $XDG_STATE_HOME/loader" \
  "$WORK/unwritable.err" || fail "an unwritable file: $(cat "$WORK/unwritable.err")"
[ "$(cat "$XDG_STATE_HOME/loader")" = "not a folder" ] || fail "the file in the folder's place was changed"
echo "ok"

#!/usr/bin/env bash
# Runs in the window under a window manager, one after another, with a settings folder of their
# own: the size and place a run leaves, its full screen and its Ctrl+F8 are where the next run
# starts; --no-config neither reads nor writes the file; a damaged file is one warning line and is
# replaced at the end; a file that cannot be written is a warning that changes no exit code.
source "$(dirname "$0")/lib.sh" "$1"
export XDG_CONFIG_HOME="$WORK/config"
SETTINGS="$XDG_CONFIG_HOME/loader/settings.toml"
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

has() { grep -qx "$1" "$SETTINGS" || fail "${2:-}: the settings file has no '$1': $(tr '\n' '|' <"$SETTINGS")"; }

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
for line in "width = 800" "height = 600" "x = 100" "y = 80" "fullscreen = false" "mute = true" "volume = 100"; do
  has "$line" "after the first run"
done
! grep -q "settings" "$WORK/first.err" || fail "the first run, with no file yet, said: $(cat "$WORK/first.err")"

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
for line in "fullscreen = true" "width = 720" "height = 540" "x = 150" "y = 120" "scaling = 'nearest'" "volume = 40"; do
  has "$line" "after the second run"
done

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

# 5: a damaged file, good but for one value: one line, the defaults, a good file at the end.
printf '[window]\nwidth = 720\nheight = 540\n[sound]\nvolume = 300\n' >"$SETTINGS"
actions() {
  read -r w h < <(window_size "$1")
  [ "${w}x${h}" != 720x540 ] || fail "a damaged file gave its size"
}
run_window damaged
[ "$(grep -c settings "$WORK/damaged.err")" -eq 1 ] || fail "a damaged file: $(cat "$WORK/damaged.err")"
grep -qx "loader: settings file $SETTINGS: sound.volume is 300, not 0 to 100; using the defaults" "$WORK/damaged.err" ||
  fail "a damaged file: $(cat "$WORK/damaged.err")"
has "mute = false" "after the damaged file"
ls -A "$XDG_CONFIG_HOME/loader" | grep -q '^\.' && fail "a temporary was left beside the file"

# 6: a file where the settings' folder should be: a warning, exit code 0 all the same.
rm -rf "$XDG_CONFIG_HOME/loader"
echo "not a folder" >"$XDG_CONFIG_HOME/loader"
actions() { :; }
run_window unwritable
grep -q "^loader: warning: the settings were not kept: cannot make the folder $XDG_CONFIG_HOME/loader" \
  "$WORK/unwritable.err" || fail "an unwritable file: $(cat "$WORK/unwritable.err")"
[ "$(cat "$XDG_CONFIG_HOME/loader")" = "not a folder" ] || fail "the file in the folder's place was changed"
echo "ok"

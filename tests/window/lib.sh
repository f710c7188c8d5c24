# Shared by the window tests: an Xvfb display of their own, the loader in it, screenshots.
# Usage in a test: source lib.sh LOADER
set -euo pipefail
LOADER=$(realpath "$1")
WORK=$(mktemp -d /tmp/loader-window-XXXXXX)
LOADER_PID=""
export SDL_AUDIODRIVER=dummy
# The window's remembered settings stay in the test's own folder, never the user's.
export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"

cleanup() {
  [ -n "$LOADER_PID" ] && kill "$LOADER_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/loader.err" ] && sed 's/^/loader: /' "$WORK/loader.err" >&2
  exit 1
}

# A 1280x1024 desktop of the test's own.
start_display() {
  xvfb_start 1280x1024x24 || fail "no X display"
}

# Starts the loader in the background (in $WORK) with these arguments.
start_loader() {
  (cd "$WORK" && exec "$LOADER" "$@" 2>"$WORK/loader.err") &
  LOADER_PID=$!
}

# Waits for the loader's window; prints its id.
window_id() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^loader' 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no loader window appeared"
}

# "W H" of a window.
window_size() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}

# Waits for the loader to end; its exit code in EXIT_CODE.
wait_loader() {
  EXIT_CODE=0
  wait "$LOADER_PID" || EXIT_CODE=$?
  LOADER_PID=""
}

# The largest 4:3 rectangle centred in W x H, as "WxH+X+Y".
four_by_three() {
  local w=$1 h=$2 vw vh
  vw=$w; vh=$((w * 3 / 4))
  if [ "$vh" -gt "$h" ]; then vh=$h; vw=$((h * 4 / 3)); fi
  echo "${vw}x${vh}+$(((w - vw) / 2))+$(((h - vh) / 2))"
}

# Waits until window ID shows the picture of PNG (at 4:3, on a coarse grid): on a loaded
# machine the show may still be writing its first screen when the window appears.
wait_for_picture() {
  local id=$1 png=$2 good=1
  convert "$png" -filter box -resize '90x50!' -colorspace gray "$WORK/wait-expected.png"
  for _ in $(seq 100); do
    if import -window "$id" "$WORK/wait-shot.png" 2>/dev/null; then
      read -r sw sh < <(identify -format '%w %h\n' "$WORK/wait-shot.png")
      convert "$WORK/wait-shot.png" -crop "$(four_by_three "$sw" "$sh")" +repage -filter box -resize '90x50!' \
        -colorspace gray "$WORK/wait-view.png"
      good=$(rmse "$WORK/wait-view.png" "$WORK/wait-expected.png")
      awk -v g="$good" 'BEGIN { exit !(g < 0.04) }' && return 0
    fi
    sleep 0.1
  done
  fail "the window never showed the expected picture (rmse $good)"
}

# Root-window RMSE (0..1) between two pictures of the same size.
rmse() {
  compare -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\(([0-9.e-]+)\).*/\1/' || true
}

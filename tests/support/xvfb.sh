# A private X server for the scripts that need a display (window tests, soaks, benchmarks).
# Sourced, not run. xvfb_start [WIDTHxHEIGHTxDEPTH] (default 1280x1024x24) starts Xvfb on a
# display number it picks itself (-displayfd), so runs side by side never share one; it
# returns once the server answers, with DISPLAY exported and XVFB_PID set. The server is
# stopped when the script exits: xvfb_start adds that to the EXIT trap already set, so set
# your own trap before calling it. xvfb_stop stops it earlier.

XVFB_PID=
XVFB_DIR=

xvfb_stop() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
  if [ -n "$XVFB_DIR" ]; then
    rm -rf "$XVFB_DIR"
    XVFB_DIR=
  fi
  return 0
}

# The commands of the EXIT trap as it stands, with xvfb_stop in front of them.
_xvfb_add_to_exit_trap() {
  local current
  current=$(trap -p EXIT)
  if [ -z "$current" ]; then
    trap xvfb_stop EXIT
    return
  fi
  eval "set -- $current"
  # The server first: whatever the script's own clean-up does, it cannot stop this.
  trap "xvfb_stop; $3" EXIT
}

# Whether a client gets an answer from the server on DISPLAY.
_xvfb_answers() {
  if command -v xdotool >/dev/null; then
    xdotool getdisplaygeometry >/dev/null 2>&1
  elif command -v xdpyinfo >/dev/null; then
    xdpyinfo >/dev/null 2>&1
  fi
}

xvfb_start() {
  local screen=${1:-1280x1024x24} _
  [ -z "$XVFB_PID" ] || { echo "xvfb.sh: Xvfb is already running (pid $XVFB_PID)" >&2; return 1; }
  command -v Xvfb >/dev/null || { echo "xvfb.sh: Xvfb is not installed (Debian package xvfb)" >&2; return 1; }
  XVFB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/loader-xvfb-XXXXXX")
  # -noreset: the server does not reset as its last client leaves, when the next one to come
  # (a run started a moment later) could not reach it.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$XVFB_DIR/display" >"$XVFB_DIR/log" 2>&1 &
  XVFB_PID=$!
  _xvfb_add_to_exit_trap
  # Xvfb writes the number once it listens.
  for _ in $(seq 200); do
    [ -s "$XVFB_DIR/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$XVFB_DIR/display" ]; then
    echo "xvfb.sh: Xvfb did not start: $(tail -n 3 "$XVFB_DIR/log")" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$XVFB_DIR/display")"
  for _ in $(seq 100); do
    _xvfb_answers && return 0
    sleep 0.05
  done
  echo "xvfb.sh: Xvfb on $DISPLAY does not answer" >&2
  return 1
}

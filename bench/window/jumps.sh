#!/usr/bin/env bash
# The jump keys in the window under Xvfb: from a jump key's turn in the show to the target's first
# picture (the replay of the run to there included), over Ctrl+PgDn from the warning to the
# breakout, Ctrl+PgUp back through every scene and Ctrl+Home, ROUNDS times (default 3).
# Usage: bash bench/window/jumps.sh [LOADER] [ROUNDS]
set -euo pipefail
LOADER=$(realpath "${1:-build/loader}")
ROUNDS=${2:-3}
WORK=$(mktemp -d /tmp/loader-jumps-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../../tests/support/xvfb.sh"
xvfb_start 1280x1024x24
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
for round in $(seq "$ROUNDS"); do
  (cd "$WORK" && exec "$LOADER" --no-config --stats 2>"$WORK/err.$round") &
  pid=$!
  for _ in $(seq 100); do id=$(xdotool search --onlyvisible --name '^loader' 2>/dev/null | head -1 || true); [ -n "$id" ] && break; sleep 0.05; done
  xdotool windowfocus --sync "$id"
  for _ in 1 2 3 4 5 6; do xdotool key ctrl+Next; sleep 0.4; done
  for _ in 1 2 3 4 5 6; do xdotool key ctrl+Prior; sleep 0.1; done
  xdotool key ctrl+Home; sleep 0.4
  xdotool key ctrl+F9
  wait "$pid" || true
  grep 'jumps, from' "$WORK/err.$round" | sed "s/^loader: /round $round: /"
done

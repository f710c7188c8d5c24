#!/usr/bin/env bash
# A whole virtual day of the breakout, headless: the show is keyed into the breakout
# and then left alone until --max-ms. Reports CPU time and peak RSS, and whether the
# memory stays flat once the breakout runs.
# Usage: headless_day.sh [VIRTUAL_HOURS=24] [extra loader options, e.g. --dro FILE]
set -euo pipefail
source "$(dirname "$0")/common.sh"
hours=${1:-24}
shift || true
max_ms=$((hours * 3600 * 1000))

/usr/bin/time -o "$work/time" -f '%e %U %S %M' \
  "$loader" --headless --keys 0:space,40000:space --max-ms "$max_ms" "$@" 2>"$work/err" &
timer=$!
sleep 0.2
pid=$(pgrep -P "$timer" | head -1)
sample_memory "$pid" 1 "$work/mem" &
sampler=$!
set +e
wait "$timer"
code=$?
set -e
wait "$sampler"

read -r wall user sys peak < <(tail -1 "$work/time")
echo "headless breakout for $hours virtual hours: exit $code (124 expected)"
echo "wall $wall s, CPU $user s user + $sys s system, peak RSS $peak KB"
# The first seconds are the scenes before the breakout and the breakout's start.
memory_summary "$work/mem" 5
grep -v 'run stopped' "$work/err" || true

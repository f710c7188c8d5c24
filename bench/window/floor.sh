#!/usr/bin/env bash
# The floor under the window's CPU figures, beside the show in one interleaved loop under one
# Xvfb (1280x1024x24): an SDL window that only waits, one that wakes at the show's rates and
# looks at its events, and one that also puts a 40x40 rectangle at each wake (floor.cpp, built
# here with g++ and sdl2-config), against the show at its warning (--keys 20000:esc) and in its
# pong. % of one core from the on-CPU nanoseconds of every thread (schedstat) over 10 s, with
# the wake-ups a second; prints every run, then the median of each.
# Usage: bench/window/floor.sh [ROUNDS] [LOADER]   (default 3 rounds, build/loader)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rounds=${1:-3}
loader=$(realpath "${2:-$repo/build/loader}")
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a positive whole number, not '$rounds'" >&2; exit 2; }
[ -x "$loader" ] || { echo "no program at $loader: build it first (cmake --build build)" >&2; exit 1; }
work=$(mktemp -d /tmp/loader-floor-XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -o "$work/floor" "$here/floor.cpp" $(sdl2-config --cflags --libs)
source "$repo/tests/support/xvfb.sh"
xvfb_start 1280x1024x24

# The VGA cursor's blink (a change every 8 frames) and the pictures a second the pong shows.
BLINK_RATE=8.7607
PONG_RATE=48

# measure NAME SETTLE_S COMMAND...: one line, NAME % wakes/s, over 10 s after SETTLE_S.
measure() {
  local name=$1 settle=$2 pid n0 w0 t0 n1 w1 t1
  shift 2
  (cd "$work" && exec "$@") >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  read -r n0 w0 < <(cat /proc/$pid/task/*/schedstat | awk '{ n += $1; w += $3 } END { print n, w }')
  t0=$(date +%s%N)
  sleep 10
  read -r n1 w1 < <(cat /proc/$pid/task/*/schedstat | awk '{ n += $1; w += $3 } END { print n, w }')
  t1=$(date +%s%N)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v name="$name" -v n=$((n1 - n0)) -v w=$((w1 - w0)) -v t=$((t1 - t0)) \
    'BEGIN { printf "%s %.3f %.0f\n", name, 100 * n / t, w / (t / 1e9) }'
  sleep 1
}

results="$work/results"
for round in $(seq "$rounds"); do
  echo "round $round: load $(cut -d' ' -f1-3 /proc/loadavg)"
  {
    measure "window_that_only_waits" 1.5 "$work/floor" idle
    measure "wakes_at_the_blink_rate,_puts_a_rectangle" 1.5 "$work/floor" put "$BLINK_RATE"
    measure "the_show_at_its_warning" 1.5 "$loader" --no-config --keys 20000:esc
    measure "wakes_48_a_second,_draws_nothing" 1.5 "$work/floor" wake "$PONG_RATE"
    measure "wakes_48_a_second,_puts_a_rectangle" 1.5 "$work/floor" put "$PONG_RATE"
    measure "the_show_in_its_pong,_7_s_to_17_s" 7 "$loader" --no-config --keys 100:space
  } | tee -a "$results"
done
echo
echo "| median of $rounds | % of a core | wake-ups a second |"
echo "|---|---|---|"
awk '{ cpu[$1] = cpu[$1] " " $2; wakes[$1] = wakes[$1] " " $3; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 } }
  function median(list,   v, k, i, j, t) {
    k = split(list, v, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return k % 2 ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
  }
  END { for (i = 1; i <= n; i++) { name = order[i]; gsub(/_/, " ", name); printf "| %s | %.3f | %.0f |\n", name, median(cpu[order[i]]), median(wakes[order[i]]) } }' "$results"

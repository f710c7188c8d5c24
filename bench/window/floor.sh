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
source "$repo/bench/arguments.sh"
check_rounds "$rounds"
check_loader "$loader"
work=$(mktemp -d /tmp/loader-floor-XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -o "$work/floor" "$here/floor.cpp" $(sdl2-config --cflags --libs)
source "$repo/tests/support/xvfb.sh"
source "$here/cpu_of.sh"
xvfb_start 1280x1024x24

# The VGA cursor's blink (a change every 8 frames) and the pictures a second the pong shows.
BLINK_RATE=8.7607
PONG_RATE=48

results="$work/results"
for round in $(seq "$rounds"); do
  echo "round $round: load $(cut -d' ' -f1-3 /proc/loadavg)"
  {
    cpu_of "window_that_only_waits" 1.5 10 "$work/floor" idle
    cpu_of "wakes_at_the_blink_rate,_puts_a_rectangle" 1.5 10 "$work/floor" put "$BLINK_RATE"
    cpu_of "the_show_at_its_warning" 1.5 10 "$loader" --no-config --keys 20000:esc
    cpu_of "wakes_48_a_second,_draws_nothing" 1.5 10 "$work/floor" wake "$PONG_RATE"
    cpu_of "wakes_48_a_second,_puts_a_rectangle" 1.5 10 "$work/floor" put "$PONG_RATE"
    cpu_of "the_show_in_its_pong,_7_s_to_17_s" 7 10 "$loader" --no-config --keys 100:space
  } | tee -a "$results"
done
echo
medians "$results" "$rounds"

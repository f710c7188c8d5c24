#!/usr/bin/env bash
# Two or more builds of the window program in one interleaved loop under one Xvfb
# (1280x1024x24), each run in turn in every round: the warning waiting for a key (1.5 s to
# 11.5 s), the snake (1 s to 6 s) and the pong (7 s to 17 s). % of one core from the on-CPU
# nanoseconds of every thread (schedstat), with the wake-ups a second; every run, then the
# median of each. For a change's before and after: copy the program aside before it.
# Usage: bench/window/compare.sh ROUNDS LOADER LOADER...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -ge 3 ] || { echo "usage: compare.sh ROUNDS LOADER LOADER..." >&2; exit 2; }
rounds=$1
shift
source "$repo/bench/arguments.sh"
check_rounds "$rounds"
loaders=()
for loader in "$@"; do
  check_loader "$loader"
  loaders+=("$(realpath "$loader")")
done
work=$(mktemp -d /tmp/loader-compare-XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy
source "$repo/tests/support/xvfb.sh"
source "$here/cpu_of.sh"
xvfb_start 1280x1024x24

results="$work/results"
for round in $(seq "$rounds"); do
  echo "round $round: load $(cut -d' ' -f1-3 /proc/loadavg)"
  for i in "${!loaders[@]}"; do
    {
      cpu_of "warning,_program_$((i + 1))" 1.5 10 "${loaders[$i]}" --no-config --keys 20000:esc
      cpu_of "snake,_program_$((i + 1))" 1 5 "${loaders[$i]}" --no-config --keys 100:space
      cpu_of "pong,_program_$((i + 1))" 7 10 "${loaders[$i]}" --no-config --keys 100:space
    } | tee -a "$results"
  done
done
echo
for i in "${!loaders[@]}"; do echo "program $((i + 1)): ${loaders[$i]}"; done
medians "$results" "$rounds"

#!/usr/bin/env bash
# A headless --record of the whole show: wall time against the show's time, CPU of the whole
# process tree, its peak RSS, the file's size and checksum (the same every run if deterministic).
#
# CPU is what /usr/bin/time reports: the loader and every child it waited for (ffmpeg).
# Peak RSS: /usr/bin/time gives only the largest single process, so the loader and every process
# under it are sampled every 20 ms from /proc while it runs: "rss" is the most the live processes
# held at once (the sum of their VmRSS), "hwm" the same sum of each live process's own peak so far
# (VmHWM), which also catches a peak between two samples. Shared library pages count in every
# process that maps them, so both are upper bounds of the memory the recording takes.
#
# Usage: bench/record/measure.sh [LOADER] [RUNS]   (default build/loader, 3 runs)
#        KEYS=... to record another run of the show.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
loader=$(realpath "${1:-$repo/build/loader}")
runs=${2:-3}
keys=${KEYS:-0:enter,33000:space,40000:a}
work=$(mktemp -d /tmp/loader-record-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The kB of a process's VmRSS and VmHWM, without starting a program per sample.
rss_hwm() {
  local key value unit rss=0 hwm=0
  while read -r key value unit; do
    case $key in
      VmHWM:) hwm=$value ;;
      VmRSS:) rss=$value ;;
    esac
  done 2>/dev/null <"/proc/$1/status" || true
  echo "$rss $hwm"
}

# Every process under $1, $1 included.
tree() {
  local pid=$1 child children
  echo "$pid"
  for children in /proc/"$pid"/task/*/children; do
    [ -r "$children" ] || continue
    local kids=()
    read -r -a kids 2>/dev/null <"$children" || true
    for child in "${kids[@]}"; do tree "$child"; done
  done
}

exec {never}<> <(:)
printf '%-4s %8s %8s %9s %8s %8s %10s %s\n' run "wall s" "show s" "x real" "cpu s" "rss MB" "hwm MB" "size B  md5"
for run in $(seq "$runs"); do
  video="$work/show$run.mp4"
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S" -o "$work/time" "$loader" --headless --keys "$keys" --record "$video" 2>"$work/err" &
  timer=$!
  # /usr/bin/time's child is the loader.
  loader_pid=
  while [ -z "$loader_pid" ] && kill -0 "$timer" 2>/dev/null; do
    read -r loader_pid _ 2>/dev/null <"/proc/$timer/task/$timer/children" || true
  done
  peak_rss=0
  peak_hwm=0
  while [ -n "$loader_pid" ] && [ -e "/proc/$loader_pid" ]; do
    sum_rss=0
    sum_hwm=0
    for pid in $(tree "$loader_pid"); do
      read -r rss hwm <<<"$(rss_hwm "$pid")"
      sum_rss=$((sum_rss + rss))
      sum_hwm=$((sum_hwm + hwm))
    done
    [ "$sum_rss" -gt "$peak_rss" ] && peak_rss=$sum_rss
    [ "$sum_hwm" -gt "$peak_hwm" ] && peak_hwm=$sum_hwm
    read -r -t 0.02 -u "$never" || true
  done
  wait "$timer" || true
  end=$(date +%s%N)
  read -r user sys <"$work/time"
  [ -s "$video" ] || { cat "$work/err" >&2; exit 1; }
  show=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
  awk -v r="$run" -v w=$(((end - start) / 1000000)) -v d="$show" -v u="$user" -v s="$sys" -v pr="$peak_rss" \
    -v ph="$peak_hwm" -v size="$(stat -c %s "$video")" -v sum="$(md5sum <"$video" | cut -c1-12)" \
    'BEGIN { printf "%-4s %8.2f %8.2f %9.1f %8.2f %8.1f %8.1f %10d %s\n", r, w / 1000, d, d / (w / 1000), u + s, pr / 1024, ph / 1024, size, sum }'
done
echo "(keys: $keys)"

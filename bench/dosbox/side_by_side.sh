#!/usr/bin/env bash
# The window program beside DOSBox 0.74 (Debian's dosbox) on the same kind of work, in one
# interleaved loop under one Xvfb, both with SDL's dummy audio driver:
#   - the whole show in the window (the keys bench/window/measure.sh uses) beside DOSBox
#     running square.asm (mode 13h, a square moved every 5 ms) for as long, and its snake and
#     pong alone beside the same run's first 18.5 s;
#   - the show's breakout, with its sound, beside tone.asm (an OPL2 tone every 20 ms);
#   - the show waiting at its warning beside prompt.asm (text mode, int 16h waiting for a key).
# For each run: % of one core from utime + stime in /proc/PID/stat (the whole process, every
# thread) over a window that leaves out the first second, and the peak RSS (VmHWM). Prints
# every run, then a table of min-max over the rounds with the ratios ours / DOSBox.
# Usage: bench/dosbox/side_by_side.sh [ROUNDS] [LOADER]   (default 3 rounds, build/loader)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rounds=${1:-3}
loader=$(realpath "${2:-$repo/build/loader}")
source "$repo/bench/arguments.sh"
check_rounds "$rounds"
check_loader "$loader"

if ! command -v nasm >/dev/null || ! command -v dosbox >/dev/null; then
  [ "$(id -u)" = 0 ] || { echo "nasm and dosbox are needed: apt-get install nasm dosbox (as root)" >&2; exit 1; }
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nasm dosbox >/dev/null
fi
command -v xdotool >/dev/null || { echo "xdotool is needed to press a key at DOSBox's prompt (Debian package xdotool)" >&2; exit 1; }

# Times in ms from each program's start. The show passes its warning at 100 ms, its breakout
# starts at 40.8 s and the b at 50 s ends it; DOSBox's programs run a little longer than
# their windows, so both sides are alive at the last sample and end on their own. The last
# sample comes a second early: on a loaded machine a sleep can end late.
SHOW_KEYS=100:space,40000:a,50000:b
SETTLE_MS=1000
SHOW_END_MS=49000
# The pong's last round ends 19.8 s after the start.
PONG_ENDS_MS=19500
BREAKOUT_STARTS_MS=40800
SQUARE_SECONDS=$((SHOW_END_MS / 1000 + 2))
TONE_END_MS=$((SETTLE_MS + SHOW_END_MS - BREAKOUT_STARTS_MS))
TONE_SECONDS=$((TONE_END_MS / 1000 + 2))
WAIT_SETTLE_MS=1500
WAIT_END_MS=11500
WARNING_KEYS=12000:esc

work=$(mktemp -d /tmp/loader-dosbox-XXXXXX)
children=()
holder=
cleanup() {
  for pid in "${children[@]}" $holder; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/c" "$work/home" "$work/config" "$work/capture"
# DOSBox writes ~/.dosbox/dosbox-0.74.conf on its first start; the window keeps its settings
# under XDG_CONFIG_HOME: both stay in here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export SDL_AUDIODRIVER=dummy
source "$repo/tests/support/xvfb.sh"
xvfb_start 1280x1024x24
# Xvfb resets itself whenever its last client leaves, and DOSBox starting during the reset
# cannot open the display (4 starts of 25 a second after the window closed; none of 25 with
# this client holding on).
if command -v xprop >/dev/null; then
  xprop -root -spy >/dev/null 2>&1 &
  holder=$!
fi

nasm -f bin -I "$here/" -DSECONDS="$SQUARE_SECONDS" -o "$work/c/SQUARE.COM" "$here/square.asm"
nasm -f bin -I "$here/" -DSECONDS="$TONE_SECONDS" -o "$work/c/TONE.COM" "$here/tone.asm"
nasm -f bin -I "$here/" -o "$work/c/PROMPT.COM" "$here/prompt.asm"

# The mixer and the OPL at the chip's own rate, as the window plays it; the surface output, as
# the window uses SDL's window surface; scaled 3x, the nearest DOSBox's surface comes to the
# window's size.
source "$here/dosbox_conf.sh"
write_conf() { dosbox_conf 49716 normal3x "$work/capture" "$work/c" "$1.COM" exit >"$work/$1.conf"; }
for program in SQUARE TONE PROMPT; do write_conf "$program"; done

now_ns() { date +%s%N; }
# On-CPU nanoseconds of every thread the process has (schedstat): its clock ticks of 10 ms
# would make 0.5% over 18 s good only to a tenth of itself.
cpu_ns() { cat "/proc/$1"/task/*/schedstat 2>/dev/null | awk '{ ns += $1 } END { printf "%d", ns }'; }
peak_rss_kb() { awk '$1 == "VmHWM:" {print $2}' "/proc/$1/status"; }
alive() { [ -e "/proc/$1/stat" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
sleep_until() {
  local left_ns=$(($1 - $(now_ns)))
  [ "$left_ns" -le 0 ] || sleep "$(awk -v n="$left_ns" 'BEGIN { printf "%.3f", n / 1e9 }')"
}
# finish PID SECONDS [NAME]: waits up to SECONDS for PID to end of itself, then ends it, and
# says so when NAME is given: a program that should have ended did not.
finish() {
  local pid=$1 seconds=$2 name=${3:-} _
  for _ in $(seq $((seconds * 10))); do
    alive "$pid" || break
    sleep 0.1
  done
  if alive "$pid"; then
    [ -z "$name" ] || echo "         $name did not end by itself within $seconds s: ended it" >&2
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 20); do alive "$pid" && sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  children=()
}
# note_size NAME: the size of the one window on the screen, the first time NAME runs.
sizes_noted=" "
note_size() {
  command -v xwininfo >/dev/null || return 0
  case "$sizes_noted" in *" $1 "*) return 0 ;; esac
  sizes_noted+="$1 "
  echo "         window of $1: $(xwininfo -root -children 2>/dev/null |
    awk '/\(".*"\)/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { sub(/\+.*/, "", $i); print $i; exit } }')"
}

# sample PID START_NS MS...: CPU nanoseconds and the time at each of those ms after the start,
# then the peak RSS, on one line; fails when the process is gone before the last one.
sample() {
  local pid=$1 start=$2 at
  shift 2
  local line=""
  for at in "$@"; do
    sleep_until $((start + at * 1000000))
    alive "$pid" || return 1
    line+="$(cpu_ns "$pid") $(now_ns) "
  done
  echo "$line$(peak_rss_kb "$pid")"
}

# pct CPU_NS0 NS0 CPU_NS1 NS1: % of one core between two samples.
pct() { awk -v c=$(($3 - $1)) -v w=$(($4 - $2)) 'BEGIN { printf "%.3f", 100 * c / w }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
results="$work/results"
: >"$results"
record() { echo "$*" >>"$results"; }
# The last sample line of a run.
s=

ms_of() { echo $(($1 / 1000000)); }

# run_window WHAT KEYS MS...: the window with those keys, sampled at those ms after its start
# (sample's line in $s).
run_window() {
  local what=$1 keys=$2 start pid
  shift 2
  start=$(now_ns)
  (cd "$work" && exec "$loader" --no-config --keys "$keys") 2>"$work/loader.err" &
  pid=$!
  children=("$pid")
  if ! s=$(sample "$pid" "$start" "$@"); then
    local code=0
    wait "$pid" || code=$?
    echo "$what ended (exit code $code) before ${*: -1} ms, seen $((($(now_ns) - start) / 1000000)) ms after its start: $(tail -n 3 "$work/loader.err")" >&2
    exit 1
  fi
  note_size "the show"
  finish "$pid" 5 "$what"
}

run_show() {
  local round=$1 t0 n0 tp np tb nb t1 n1 rss
  run_window "the show" "$SHOW_KEYS" "$SETTLE_MS" "$PONG_ENDS_MS" "$BREAKOUT_STARTS_MS" "$SHOW_END_MS"
  read -r t0 n0 tp np tb nb t1 n1 rss <<<"$s"
  record "$round show $(pct "$t0" "$n0" "$t1" "$n1") $(mb "$rss") $(ms_of "$t0")"
  record "$round pong $(pct "$t0" "$n0" "$tp" "$np") $(mb "$rss")"
  record "$round breakout $(pct "$tb" "$nb" "$t1" "$n1") $(mb "$rss")"
  printf 'round %d  ours   whole show %5.2f%%  snake and pong %5.2f%%  breakout %5.2f%%  cpu in the first %d ms: %d ms  peak RSS %5.1f MB\n' \
    "$round" "$(pct "$t0" "$n0" "$t1" "$n1")" "$(pct "$t0" "$n0" "$tp" "$np")" "$(pct "$tb" "$nb" "$t1" "$n1")" "$SETTLE_MS" \
    "$(ms_of "$t0")" "$(mb "$rss")"
}

run_warning() {
  local round=$1 t0 n0 t1 n1 rss
  run_window "the warning" "$WARNING_KEYS" "$WAIT_SETTLE_MS" "$WAIT_END_MS"
  read -r t0 n0 t1 n1 rss <<<"$s"
  record "$round warning $(pct "$t0" "$n0" "$t1" "$n1") $(mb "$rss")"
  printf 'round %d  ours   warning %5.2f%%  peak RSS %5.1f MB\n' "$round" "$(pct "$t0" "$n0" "$t1" "$n1")" "$(mb "$rss")"
}

# run_dosbox ROUND PROGRAM FIGURE SETTLE_MS END_MS [FIGURE2 END2_MS]: should DOSBox not open the
# display all the same, it gets two more tries, a second apart. FIGURE2 is the same run from
# SETTLE_MS to END2_MS, before END_MS.
run_dosbox() {
  local round=$1 program=$2 figure=$3 settle=$4 end=$5 figure2=${6:-} end2=${7:-} try start pid t0 n0 t2 n2 t1 n1 rss
  local at=("$settle")
  [ -z "$figure2" ] || at+=("$end2")
  at+=("$end")
  for try in 1 2 3; do
    start=$(now_ns)
    dosbox -conf "$work/$program.conf" -exit >"$work/dosbox.log" 2>&1 &
    pid=$!
    children=("$pid")
    if s=$(sample "$pid" "$start" "${at[@]}"); then
      break
    fi
    finish "$pid" 0
    if ! grep -q "Can't init SDL" "$work/dosbox.log" || [ "$try" = 3 ]; then
      echo "DOSBox ended before ${end} ms running $program: $(tail -n 3 "$work/dosbox.log")" >&2
      exit 1
    fi
    sleep 1
  done
  note_size "DOSBox running $program"
  if [ "$program" = PROMPT ]; then
    # Focus first: the X server gives it to no window once the one that had it has closed.
    xdotool search --name '^DOSBox' windowfocus key space >/dev/null 2>&1 || true
  fi
  finish "$pid" 4 "DOSBox running $program"
  if [ -n "$figure2" ]; then
    read -r t0 n0 t2 n2 t1 n1 rss <<<"$s"
    record "$round $figure2 $(pct "$t0" "$n0" "$t2" "$n2") $(mb "$rss")"
  else
    read -r t0 n0 t1 n1 rss <<<"$s"
  fi
  record "$round $figure $(pct "$t0" "$n0" "$t1" "$n1") $(mb "$rss") $(ms_of "$t0")"
  printf 'round %d  DOSBox %-6s %5.2f%%  cpu in the first %d ms: %d ms  peak RSS %5.1f MB\n' \
    "$round" "$program" "$(pct "$t0" "$n0" "$t1" "$n1")" "$settle" "$(ms_of "$t0")" "$(mb "$rss")"
}

# Right after a window closes the X server is still busy with it: a second apart.
pause() { sleep 1; }
for round in $(seq "$rounds"); do
  echo "round $round: load $(cut -d' ' -f1-3 /proc/loadavg)"
  # Every other round DOSBox goes first, so a change in the machine's load falls on both.
  if [ $((round % 2)) = 1 ]; then
    run_warning "$round"; pause
    run_dosbox "$round" PROMPT prompt "$WAIT_SETTLE_MS" "$WAIT_END_MS"; pause
    run_show "$round"; pause
    run_dosbox "$round" SQUARE square "$SETTLE_MS" "$SHOW_END_MS" square-pong "$PONG_ENDS_MS"; pause
    run_dosbox "$round" TONE tone "$SETTLE_MS" "$TONE_END_MS"; pause
  else
    run_dosbox "$round" PROMPT prompt "$WAIT_SETTLE_MS" "$WAIT_END_MS"; pause
    run_warning "$round"; pause
    run_dosbox "$round" TONE tone "$SETTLE_MS" "$TONE_END_MS"; pause
    run_dosbox "$round" SQUARE square "$SETTLE_MS" "$SHOW_END_MS" square-pong "$PONG_ENDS_MS"; pause
    run_show "$round"; pause
  fi
done
echo "after $rounds rounds: load $(cut -d' ' -f1-3 /proc/loadavg)"

# One row: min-max of ours, of DOSBox's, and of the ratio within each round.
awk -v rounds="$rounds" '
  { value[$1, $2, "cpu"] = $3; value[$1, $2, "rss"] = $4; value[$1, $2, "first"] = $5 }
  function span(lo, hi, digits,   a, b) {
    a = sprintf("%." digits "f", lo); b = sprintf("%." digits "f", hi)
    return a == b ? a : a "-" b
  }
  function row(title, ours, theirs, program, kind, digits,   r, a, b, q, alo, ahi, blo, bhi, qlo, qhi) {
    for (r = 1; r <= rounds; r++) {
      a = value[r, ours, kind]; b = value[r, theirs, kind]; q = b > 0 ? a / b : 0
      if (r == 1 || a < alo) alo = a; if (r == 1 || a > ahi) ahi = a
      if (r == 1 || b < blo) blo = b; if (r == 1 || b > bhi) bhi = b
      if (r == 1 || q < qlo) qlo = q; if (r == 1 || q > qhi) qhi = q
    }
    printf "| %s | %s | %s | %s | %s |\n", title, span(alo, ahi, digits), program, span(blo, bhi, digits), span(qlo, qhi, 2)
  }
  END {
    print ""
    printf "| figure (min-max over %d rounds) | this program | DOSBox runs | DOSBox 0.74 | ratio |\n", rounds
    print "|---|---|---|---|---|"
    row("whole show in the window, % of a core", "show", "square", "square.asm", "cpu", 3)
    row("snake and pong (1.0 s to 19.5 s), % of a core", "pong", "square-pong", "square.asm", "cpu", 3)
    row("breakout with sound, % of a core", "breakout", "tone", "tone.asm", "cpu", 3)
    row("waiting at the warning, % of a core", "warning", "prompt", "prompt.asm", "cpu", 3)
    row("peak RSS, whole show, MB", "show", "square", "square.asm", "rss", 1)
    row("peak RSS, at the warning, MB", "warning", "prompt", "prompt.asm", "rss", 1)
    row("CPU in the first second (start-up), ms", "show", "square", "square.asm", "first", 0)
  }' "$results"

# Shared by the soak scripts: which loader to run, a private X server, memory sampling,
# the pace of a trace's frames and closing a window the way a window manager does.
# Sourced, not run.

soak_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(cd "$soak_dir/../.." && pwd)
# The loader under test: LOADER=path overrides the plain build's.
loader=${LOADER:-$repo_dir/build/loader}
[ -x "$loader" ] || { echo "soak: no loader at $loader (build it, or set LOADER=...)" >&2; exit 1; }

work=$(mktemp -d /tmp/loader-soak-XXXXXX)
# The window keeps its settings here, not in the user's own folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
cleanup() {
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
source "$repo_dir/tests/support/xvfb.sh"

# A private Xvfb on a display it picks itself; sets DISPLAY.
start_xvfb() {
  xvfb_start 1280x1024x24 || { echo "soak: no X display" >&2; exit 1; }
}

# SDL's disk audio driver: plays at the device's pace into a file instead of a sound card.
use_disk_audio() {
  export SDL_AUDIODRIVER=disk
  export SDL_DISKAUDIOFILE=${1:-$work/audio.raw}
}

# The loader's window, once it is there.
find_window() {
  local pid=$1
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --pid "$pid" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Samples a process every $2 seconds until it ends: "seconds rss_kb peak_kb cpu_s" lines.
sample_memory() {
  local pid=$1 every=$2 out=$3 start ticks
  start=$(date +%s.%N)
  ticks=$(getconf CLK_TCK)
  : >"$out"
  while [ -r "/proc/$pid/status" ]; do
    local rss hwm cpu now
    rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status" 2>/dev/null)
    hwm=$(awk '/^VmHWM:/{print $2}' "/proc/$pid/status" 2>/dev/null)
    cpu=$(awk -v t="$ticks" '{print ($14 + $15) / t}' "/proc/$pid/stat" 2>/dev/null)
    now=$(date +%s.%N)
    [ -n "$rss" ] && echo "$(echo "$now - $start" | bc) $rss $hwm $cpu" >>"$out"
    sleep "$every"
  done
}

# From sample_memory's lines: peak, RSS at the first sample after $2 seconds, RSS at the end.
memory_summary() {
  awk -v after="$2" '
    { if ($3 > peak) peak = $3; if (!mark && $1 >= after) mark = $2; last = $2; cpu = $4; t = $1 }
    END {
      if (!mark) mark = last
      printf "wall %.0f s, CPU %.1f s (%.1f%% of one core), peak RSS %d KB, RSS %d KB at %d s and %d KB at the end (growth %+d KB)\n",
             t, cpu, (t > 0 ? 100 * cpu / t : 0), peak, mark, after, last, last - mark
    }' "$1"
}

# The pace of the frames in a trace: for every pair of delay lines with the same argument
# (a frame loop), how late the next one came after the wait it asked for, and how far the
# whole stretch drifted from the sum of its waits. Optional: only frames from $2 to $3 ms.
trace_pacing() {
  local lates
  lates=$(mktemp "$work/lates-XXXXXX")
  awk -v from="${2:-0}" -v to="${3:-1e18}" -v out="$lates.sum" '
    $1 == "delay" && $3 >= from && $3 <= to {
      if (have && $4 == ms) {
        late = $3 - t - ms; n++; print late; span += $3 - t; asked += ms
      }
      t = $3; ms = $4; have = 1
    }
    END { printf "%d %d %d\n", n, asked, span > out }' "$1" | sort -n >"$lates"
  read -r n asked span <"$lates.sum"
  if [ "$n" -eq 0 ]; then echo "no frames"; return; fi
  local median p99 worst
  median=$(sed -n "$(( (n + 1) / 2 ))p" "$lates")
  p99=$(sed -n "$(( (n * 99 + 99) / 100 ))p" "$lates")
  worst=$(tail -1 "$lates")
  echo "$n frames, lateness median $median ms, 99th percentile $p99 ms, worst $worst ms;" \
       "$asked ms asked, $span ms taken (drift $((span - asked)) ms)"
}

# Closing the window as a window manager does: a WM_DELETE_WINDOW message.
wm_delete() {
  local helper="$work/wm-delete"
  if [ ! -x "$helper" ]; then
    cc -O1 -o "$helper" "$soak_dir/wm-delete.c" -lX11 || return 1
  fi
  "$helper" "$1"
}

# Whole trace ending in "exit T CODE": prints the code, or "broken".
trace_exit_code() {
  [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || { echo broken; return; }
  tail -1 "$1" | awk '$1 == "exit" && NF == 3 { print $3; ok = 1 } END { if (!ok) print "broken" }'
}

#!/usr/bin/env bash
# What the encoder's settings cost: the headless --record of measure.sh once for each setting,
# x264's preset, rate control and frame threads put in place of the program's own by an ffmpeg
# in front of Debian's on PATH. Prints a row a setting: wall time, CPU, peak RSS of the process
# tree (the sum of VmHWM, as measure.sh), the file's size, each as the range over the runs.
#
# Usage: bench/record/settings.sh [LOADER] [RUNS] [SETTING...]
#        SETTING is PRESET,RATE,THREADS, e.g. ultrafast,qp=18,4 or superfast,crf=18,0 (0: x264's
#        own choice, 1.5 threads a core). Default: a set that shows each choice on its own.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
loader=$(realpath "${1:-$repo/build/loader}")
runs=${2:-3}
shift $(($# > 2 ? 2 : $#))
settings=("$@")
# The program's own first (ultrafast,qp=18,3), then each choice changed on its own.
[ ${#settings[@]} -gt 0 ] || settings=(ultrafast,qp=18,3 ultrafast,qp=18,1 ultrafast,qp=18,2 ultrafast,qp=18,4
  ultrafast,qp=18,6 ultrafast,crf=18,3 ultrafast,qp=22,3 superfast,qp=18,3 superfast,crf=18,3 veryfast,qp=18,3
  superfast,crf=18,0)
real=$(command -v ffmpeg) || { echo "settings.sh: no ffmpeg" >&2; exit 1; }
work=$(mktemp -d /tmp/loader-record-settings-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/ffmpeg" <<EOF
#!/usr/bin/env bash
# Debian's ffmpeg, with the x264 settings of SETTING in place of the program's.
IFS=, read -r preset rate threads <<<"\$SETTING"
args=()
while [ \$# -gt 0 ]; do
  case \$1 in
    -preset) args+=(-preset "\$preset"); shift ;;
    -qp | -crf) args+=("-\${rate%%=*}" "\${rate#*=}"); shift ;;
    -threads) args+=(-threads "\$threads"); shift ;;
    *) args+=("\$1") ;;
  esac
  shift
done
exec "$real" "\${args[@]}"
EOF
chmod +x "$work/bin/ffmpeg"

printf '%-22s %13s %13s %9s %17s\n' "preset,rate,threads" "wall s" "cpu s" "rss MB" "size B"
for setting in "${settings[@]}"; do
  SETTING=$setting PATH="$work/bin:$PATH" bash "$repo/bench/record/measure.sh" "$loader" "$runs" |
    awk -v s="$setting" '$1 ~ /^[0-9]+$/ {
        n++; w[n] = $2; c[n] = $5; r = ($7 > r ? $7 : r); z[n] = $8 }
      function lo(a,  i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
      function hi(a,  i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
      END { printf "%-22s %6.2f-%-6.2f %6.2f-%-6.2f %9.1f %8d-%-8d\n", s, lo(w), hi(w), lo(c), hi(c), r, lo(z), hi(z) }'
done

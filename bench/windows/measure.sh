#!/usr/bin/env bash
# The Windows build's measurements: loader.exe's size, and the whole headless show under Wine
# beside the native program, in one loop, so that both see the same load on the machine.
# Usage: measure.sh [ROUNDS] (from scripts/windows.sh bench; LOADER: the native program)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-windows
native=${LOADER:-build/loader}
rounds=${1:-10}
export WINEPREFIX=${WINEPREFIX:-$PWD/$out/wine} WINEDEBUG=-all
wine64=/usr/lib/wine/wine64

echo "loader.exe                    $(stat -c %s "$out/loader.exe") bytes ($(awk -v b="$(stat -c %s "$out/loader.exe")" 'BEGIN { printf "%.2f", b / 1048576 }') MiB)"

whole=(--headless --keys 0:enter,33000:space,40000:a --clock 12:34:56.78 --max-ms 45000 --trace /dev/null --wav /dev/null)
# The first start of a Wine prefix's server takes seconds; it is kept running for the loop.
"$wine64" "$out/loader.exe" --version >/dev/null
seconds() {
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  e=$(date +%s%N)
  echo $(( (e - s) / 1000 ))
}
# Each program's start alone (--version), to tell Wine's own start-up from the show's work.
native_us=() wine_us=() native_start_us=() wine_start_us=()
for _ in $(seq "$rounds"); do
  native_us+=("$(seconds "$native" "${whole[@]}")")
  wine_us+=("$(seconds "$wine64" "$out/loader.exe" "${whole[@]}")")
  native_start_us+=("$(seconds "$native" --version)")
  wine_start_us+=("$(seconds "$wine64" "$out/loader.exe" --version)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
n=$(median "${native_us[@]}") w=$(median "${wine_us[@]}")
ns=$(median "${native_start_us[@]}") ws=$(median "${wine_start_us[@]}")
echo "whole show, traced, headless  native $n s, Wine $w s: $(ratio "$n" "$w")x (median of $rounds, alternating)"
echo "start-up alone (--version)    native $ns s, Wine $ws s"
nw=$(awk -v a="$n" -v b="$ns" 'BEGIN { printf "%.3f", a - b }') ww=$(awk -v a="$w" -v b="$ws" 'BEGIN { printf "%.3f", a - b }')
echo "the show less start-up        native $nw s, Wine $ww s: $(ratio "$nw" "$ww")x"

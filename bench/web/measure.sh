#!/usr/bin/env bash
# The web build's measurements: page size, build time, the page in headless Chromium
# (measure.mjs), and the node program's whole show beside the native one.
# Usage: measure.sh (from scripts/web.sh bench; LOADER: the native program)
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-web
native=${LOADER:-build/loader}
page=$out/loader.html
jobs=${JOBS:-$(nproc)}

echo "page size                     $(wc -c <"$page") bytes, $(gzip -9 <"$page" | wc -c) gzipped"

export NODE_PATH=/usr/share/nodejs
start=$(date +%s.%N)
cmake --build "$out" --target clean >/dev/null
cmake --build "$out" -j"$jobs" --target loader loader_page >/dev/null
end=$(date +%s.%N)
echo "build from clean              $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') s with $jobs jobs (both programs and the libraries)"

whole=(--headless --keys 0:enter,33000:space,40000:a --clock 12:34:56.78 --max-ms 45000 --trace /dev/null --wav /dev/null)
best() {
  local best=999
  for _ in 1 2 3; do
    local s e
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    best=$(awk -v s="$s" -v e="$e" -v b="$best" 'BEGIN { d = e - s; print (d < b ? d : b) }')
  done
  printf '%.2f' "$best"
}
echo "whole show, traced, headless  native $(best "$native" "${whole[@]}") s, node $(best "$out/loader-node" "${whole[@]}") s (best of 3)"

node bench/web/measure.mjs "$(realpath "$page")" "$(realpath "$native")"

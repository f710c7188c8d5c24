#!/usr/bin/env bash
# The headless program under node against the native one: for each row of the table, both run in
# directories of their own with the same arguments, and every output file, stdout, stderr and the
# exit code must be the same to the byte.
# Usage: node_equivalence.sh NATIVE_LOADER NODE_LOADER
set -uo pipefail
native=$(realpath "$1")
node_loader=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

whole=(--keys 0:enter,33000:space,40000:a --clock 12:34:56.78 --max-ms 45000)
# name | arguments (outputs are relative names inside the run's directory)
cases=(
  "whole show|--headless ${whole[*]} --trace t --wav w.wav --dro d.dro --snap 0:warning.png --snap 0:warning.bin --snap 9000:pong.png --snap 9000:pong.bin --snap 26000:orbit.png --snap 41000:breakout.png --snap 41000:breakout.bin --snap 99999:late.png"
  "ESC at the warning|--headless --keys 0:esc --trace t --wav w.wav --dro d.dro --snap 0:s.png"
  "break|--headless --keys 0:enter,3000:break --trace t --wav w.wav --snap 2000:s.png"
  "max-ms alone|--headless --max-ms 5000 --trace t --wav w.wav"
  "max-ms in the pong|--headless --keys 0:enter --max-ms 5000 --trace t --wav w.wav --dro d.dro --snap 4000:s.png"
  "keys run out|--headless --keys 0:enter,25000:up --clock 23:59:59.99 --trace t --dro d.dro"
  "malformed script|--headless --keys 10:enter,5:space --trace t"
  "unknown key|--headless --keys 0:nokey"
  "bad snapshot extension|--headless --snap 100:s.jpg --trace t"
  "bad clock|--headless --clock 24:00:00.00"
  "unknown option|--headles"
  "version|--version"
  "help|--help"
)

passed=0
failed=0
for row in "${cases[@]}"; do
  name=${row%%|*}
  read -r -a args <<<"${row#*|}"
  for side in native node; do
    dir="$work/$side"
    rm -rf "$dir" && mkdir -p "$dir"
    if [ "$side" = native ]; then program=("$native"); else program=("$node_loader"); fi
    (cd "$dir" && "${program[@]}" "${args[@]}" >stdout 2>stderr; echo $? >code)
  done
  if diff -r "$work/native" "$work/node" >"$work/diff"; then
    echo "ok: $name ($(ls "$work/native" | wc -l) files, exit $(cat "$work/native/code"))"
    passed=$((passed + 1))
  else
    echo "FAILED: $name"
    head -c 2000 "$work/diff" | sed 's/^/    /'
    failed=$((failed + 1))
  fi
done
echo "node_equivalence: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

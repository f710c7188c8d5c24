#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-fuzz/ and runs them all at
# once for SECONDS, starting from the seeds in fuzz/corpus/. Prints, per target, the executions run
# and the coverage reached; fails on the first crash, leak, undefined behaviour or hang and
# leaves the input that caused it in build-fuzz/artifacts/.
# Usage: fuzz.sh [SECONDS] [TARGET...]   (default 60 s; targets: fuzz_key_script fuzz_options fuzz_settings fuzz_show)
#        fuzz.sh seeds [TARGET...]       runs every committed seed once: quick and the same every time
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_key_script fuzz_options fuzz_settings fuzz_show)
build=build-fuzz

for tool in clang-14 clang++-14; do
  command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing (Debian packages clang-14, libclang-rt-14-dev)" >&2; exit 1; }
done
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADER_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DLOADER_TESTS=OFF -DLOADER_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "${targets[@]}" >/dev/null

mkdir -p "$build/artifacts"
if [ "$seconds" = seeds ]; then
  for target in "${targets[@]}"; do
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/$target" -runs=0 -close_fd_mask=1 -artifact_prefix="$build/artifacts/$target-" \
      "fuzz/corpus/$target" >"$build/$target.seeds.log" 2>&1 ||
      { echo "$target: a seed fails, see $build/$target.seeds.log" >&2; exit 1; }
    echo "$target: $(ls "fuzz/corpus/$target" | wc -l) seeds pass"
  done
  exit 0
fi
# All targets at once, each in its own process, for the same time.
pids=()
for target in "${targets[@]}"; do
  # The committed seeds stay as they are; what the fuzzer learns grows in the build folder.
  mkdir -p "$build/corpus/$target"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$target" "$build/corpus/$target" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=60 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$build/$target.log"
  set +e
  wait "${pids[$i]}"
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    printf '%-16s %s s  %s executions  %s\n' "$target" "$seconds" "${execs:-?}" "${cov:-no coverage line}"
  else
    printf '%-16s FAILED (exit %d) after %s executions, see %s\n' "$target" "$rc" "${execs:-?}" "$log"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -10
    status=1
  fi
done
exit $status

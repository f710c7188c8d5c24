#!/usr/bin/env bash
# Builds the Debian package, then everything three times (plain, Release, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test in the plain and the
# sanitizer builds, the window tests under Xvfb included in both; then the web build's tests,
# and the Windows program's under Wine. JOBS: parallel compile jobs (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=${JOBS:-$(nproc)}
# The OPL core is compiled at -O3 from Debian's adplug source (cmake/OplCore.cmake), fetched once.
bash scripts/debian-source.sh debian-src adplug

# The Debian package of this tree first, checked by lintian; the install.tree test then compares
# it with what `cmake --install` gives.
JOBS="$jobs" bash scripts/package.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DLOADER_TESTS=ON -DLOADER_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The README's Release build with warnings as errors: GCC warns at -O3 of what -O2 lets pass.
# Built only: the plain build's tests run the same code.
cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-rel -j"$jobs"

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DLOADER_SANITIZE=ON \
  -DLOADER_TESTS=ON -DLOADER_BENCH=OFF >/dev/null
cmake --build build-san -j"$jobs"
# Leaks inside system libraries the window loads are not ours: tests/lsan.supp names them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ctest --test-dir build-san --output-on-failure -j"$jobs"

# The fuzzers' committed seeds, replayed once under libFuzzer with ASan and UBSan (clang only):
# quick and the same on every run. Longer fuzzing: scripts/fuzz.sh SECONDS.
if command -v clang++-14 >/dev/null 2>&1; then
  bash scripts/fuzz.sh seeds
fi

# The show in a web page and under node (emscripten and Chromium from Debian): the node program
# beside the plain build's, byte for byte, and the page in headless Chromium.
LOADER="$PWD/build/loader" JOBS="$jobs" bash scripts/web.sh test

# The Windows program, cross-built with MinGW-w64 and run under Wine: the suites that run the
# program, against loader.exe, with the plain build's test program; and its window on Xvfb.
LOADER_NATIVE_BUILD="$PWD/build" JOBS="$jobs" bash scripts/windows.sh test

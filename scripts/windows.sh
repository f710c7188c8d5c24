#!/usr/bin/env bash
# The show as a Windows program, cross-built with Debian's MinGW-w64 into build-windows/loader.exe
# (one static console program) and tested under Debian's Wine. Installs what it needs from Debian
# first; the libraries the native build takes from the system are built from Debian's source
# packages, fetched with apt-get source into debian-src/ (scripts/debian-source.sh). SDL2 is built
# once into build-windows/deps/, so later runs only build the program.
# Usage: windows.sh [build|test|package|bench]
#   build    (default) build-windows/loader.exe
#   test     build, then the test suite against loader.exe under Wine, and the window on Xvfb
#   package  build, then build-windows/loader-VERSION-windows-x86_64.zip, played once unpacked
#   bench    build, then bench/windows/measure.sh: the program's size, and its speed under Wine
# JOBS: parallel compile jobs (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-build}
root=$PWD
out=$root/build-windows
deps=$out/deps
jobs=${JOBS:-$(nproc)}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Wine's own state stays with the build, and says nothing of its own.
export WINEPREFIX=$out/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64

install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix mingw-w64 wine wine64 cmake ninja-build dpkg-dev console-data
    libcli11-dev libtomlplusplus-dev python3)
  [ "$what" != test ] || packages+=(xvfb xdotool imagemagick)
  [ "$what" != package ] || packages+=(zip)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}

# A Wine prefix is made once; its first start takes seconds, every later one a fraction.
wine_prefix() {
  [ -e "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  "$wine64" wineboot --init >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
}

# SDL2 from Debian's source, static, into $deps: kept across runs, rebuilt when the source changes.
build_sdl2() {
  local source
  source=$(ls -d "$root"/debian-src/libsdl2-*/ | head -n 1)
  local stamp=$deps/sdl2.$(basename "$source").built
  [ -e "$stamp" ] && return 0
  local start=$SECONDS
  rm -rf "$deps/sdl2-build"
  cmake -S "$source" -B "$deps/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW.cmake" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$deps/sdl2-configure.log" 2>&1 ||
    { cat "$deps/sdl2-configure.log" >&2; exit 1; }
  cmake --build "$deps/sdl2-build" -j"$jobs" >"$deps/sdl2-build.log" 2>&1 ||
    { tail -n 40 "$deps/sdl2-build.log" >&2; exit 1; }
  cmake --install "$deps/sdl2-build" >/dev/null
  rm -rf "$deps/sdl2-build"
  touch "$stamp"
  echo "windows.sh: built SDL2 in $((SECONDS - start)) s"
}

build_windows() {
  install_packages
  bash scripts/debian-source.sh "$root/debian-src" adplug libdeflate zlib libpng1.6 libsdl2
  mkdir -p "$deps"
  wine_prefix
  build_sdl2
  local start=$SECONDS
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "-DCMAKE_EXE_LINKER_FLAGS=-static -s" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW.cmake" -DSDL2_DIR="$deps/lib/cmake/SDL2" \
    -DLOADER_TESTS=OFF -DLOADER_BENCH=OFF -DLOADER_DEBIAN_SOURCES="$root/debian-src" >"$out/configure.log" ||
    { cat "$out/configure.log" >&2; exit 1; }
  cmake --build "$out" -j"$jobs"
  echo "windows.sh: built $out/loader.exe ($(stat -c %s "$out/loader.exe") bytes) in $((SECONDS - start)) s"
}

# The native build's test program, which drives loader.exe under Wine (LOADER_PROGRAM, LOADER_EMULATOR).
native_tests() {
  local dir=${LOADER_NATIVE_BUILD:-$root/build}
  if [ ! -x "$dir/tests/loader_tests" ]; then
    bash scripts/deps.sh test >&2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
      -DLOADER_TESTS=ON >/dev/null
    cmake --build "$dir" -j"$jobs" --target loader loader_tests >&2
  fi
  echo "$dir"
}

# The test suites that run the program (every file that calls runLoader or loaderCommand), less the
# cases that cannot hold on Windows, each listed with its reason in tests/windows/not_on_windows.txt.
test_windows() {
  local native start=$SECONDS
  native=$(native_tests)
  local suites excluded
  suites=$(grep -l 'runLoader\|loaderCommand' tests/*.cpp | xargs grep -ohE '^TEST(_P|_F)?\(\w+' |
    sed -E 's/.*\(//' | sort -u | paste -sd '|')
  excluded=$(grep -v '^#' tests/windows/not_on_windows.txt | cut -f1 | paste -sd '|')
  cat > "$out/loader-wine" <<SCRIPT
#!/bin/sh
# loader.exe under Wine, with the command line of the native program.
WINEPREFIX=\${WINEPREFIX:-$WINEPREFIX} WINEDEBUG=-all exec $wine64 "$out/loader.exe" "\$@"
SCRIPT
  chmod +x "$out/loader-wine"
  # Debian has no Windows ffmpeg: --record runs against a stand-in of the tests' own.
  cmake --build "$out" --target ffmpeg_stand_in
  LOADER_PROGRAM="$out/loader.exe" LOADER_EMULATOR="$wine64" LOADER_FFMPEG_STAND_IN="$out/ffmpeg-stand-in" \
    ctest --test-dir "$native" -j"$jobs" --output-on-failure -R "(^|/)($suites)\\." -E "$excluded"
  # Wine's desktop keeps the display it started on: the window test starts its own server.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  LOADER_FFMPEG_STAND_IN="$out/ffmpeg-stand-in" bash tests/windows/window_under_wine.sh "$out/loader-wine"
  # Delays on time in the window: one picture a frame that changed, as on Linux.
  bash tests/window/frame_pacing.sh "$out/loader-wine"
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  echo "windows.sh: the tests under Wine took $((SECONDS - start)) s"
}

# The zip: loader.exe, the licences of everything built into it, and how to run it. It is checked
# as a user gets it: unpacked into a fresh folder and played, headless, in a fresh Wine prefix.
package_windows() {
  local version name stage zip
  version=$(sed -n 's/^project(loader VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
  name=loader-$version-windows-x86_64
  stage=$out/package/$name
  zip=$out/$name.zip
  rm -rf "$out/package" "$zip"
  mkdir -p "$stage/licences"
  cp "$out/loader.exe" "$stage/"
  sed "s/@VERSION@/$version/" packaging/windows/README.txt >"$stage/README.txt"
  cp debian/copyright "$stage/licences/loader.txt"
  cp COPYING "$stage/licences/GPL-2.txt"
  cp /usr/share/common-licenses/LGPL-2.1 "$stage/licences/LGPL-2.1.txt"
  local source
  for source in libsdl2:SDL2 libpng1.6:libpng zlib:zlib libdeflate:libdeflate adplug:adplug-nukedopl; do
    cp "$(ls -d "$root/debian-src/${source%%:*}"-*/ | head -n 1)debian/copyright" "$stage/licences/${source#*:}.txt"
  done
  cp /usr/share/doc/libcli11-dev/copyright "$stage/licences/CLI11.txt"
  cp /usr/share/doc/libtomlplusplus-dev/copyright "$stage/licences/tomlplusplus.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64-runtime.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
  (cd "$out/package" && TZ=UTC zip -qrX9 "$zip" "$name")
  local check
  check=$(mktemp -d /tmp/loader-windows-zip-XXXXXX)
  (
    trap 'WINEPREFIX="$check/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$check"' EXIT
    cd "$check"
    unzip -q "$zip"
    WINEPREFIX="$check/prefix" "$wine64" wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX="$check/prefix" "$wine64" "$name/loader.exe" --headless --keys 0:enter,33000:space,40000:a \
      --clock 12:34:56.78 --max-ms 45000 --trace show.trace --wav show.wav
    gzip -dc "$root/tests/golden/whole_show.trace.gz" | cmp -s - show.trace ||
      { echo "windows.sh: the unpacked program's trace is not the golden one" >&2; exit 1; }
  )
  echo "windows.sh: $zip ($(stat -c %s "$zip") bytes) plays the show in a fresh Wine prefix"
}

case "$what" in
  build) build_windows ;;
  test)
    build_windows
    test_windows
    ;;
  package)
    build_windows
    package_windows
    ;;
  bench)
    build_windows
    LOADER="${LOADER:-$root/build/loader}" bash bench/windows/measure.sh
    ;;
  *) echo "usage: windows.sh [build|test|package|bench]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# The show for the web, built with Debian's emscripten into build-web/: the page loader.html (one
# self-contained file) and the headless program for node (build-web/loader-node, the native
# command line). Installs what it needs from Debian first; the C libraries the native build takes
# from the system are built from Debian's source packages, fetched with apt-get source into
# debian-src/ (scripts/debian-source.sh).
# Usage: web.sh [build|test|bench]
#   build  (default) the page and the node program
#   test   build, then the node program against the native one, and the page in headless Chromium
#   bench  build, then the measurements of bench/web/
# JOBS: parallel compile jobs (default: the processor count).
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-build}
root=$PWD
out=$root/build-web
jobs=${JOBS:-$(nproc)}
install_packages() {
  local packages=(emscripten cmake ninja-build dpkg-dev console-data libcli11-dev libtomlplusplus-dev libdeflate-tools)
  [ "$what" = build ] || packages+=(chromium)
  # Node and npm may come from elsewhere than Debian; Debian's are installed only when there are none.
  command -v node >/dev/null || packages+=(nodejs)
  [ "$what" = build ] || command -v npm >/dev/null || packages+=(npm)
  bash scripts/apt-install.sh "${packages[@]}"
}

build_web() {
  install_packages
  bash scripts/debian-source.sh "$root/debian-src" adplug libdeflate zlib libpng1.6
  # emcc's optimizer finds Debian's acorn here.
  export NODE_PATH=/usr/share/nodejs
  local start=$SECONDS
  mkdir -p "$out"
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" \
    -DLOADER_TESTS=OFF -DLOADER_BENCH=OFF -DLOADER_DEBIAN_SOURCES="$root/debian-src" >"$out/configure.log" ||
    { cat "$out/configure.log" >&2; exit 1; }
  cmake --build "$out" -j"$jobs" --target loader loader_page 2>&1 | tee "$out/build.log"
  # A name in cmake/Web.cmake's list of what never sleeps that matches nothing leaves what it
  # meant ready to unwind, and the page larger.
  if grep -q 'Asyncify removelist contained a non-matching pattern' "$out/build.log"; then
    echo "web.sh: cmake/Web.cmake's list of what never sleeps names functions the page does not have" >&2
    exit 1
  fi
  echo "web.sh: built $out/loader.html and $out/loader-node in $((SECONDS - start)) s"
}

native_loader() {
  if [ -n "${LOADER:-}" ]; then echo "$LOADER"; return; fi
  if [ ! -x build/loader ]; then
    bash scripts/deps.sh play >&2
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    cmake --build build -j"$jobs" --target loader >&2
  fi
  echo "$root/build/loader"
}

npm_install() {
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
}

case "$what" in
  build) build_web ;;
  test)
    build_web
    native=$(native_loader)
    bash web/test/node_equivalence.sh "$native" "$out/loader-node"
    npm_install
    # One file at a time: each drives a browser in real time.
    LOADER="$native" LOADER_PAGE="$out/loader.html" node --test --test-concurrency=1 \
      web/test/page.test.mjs web/test/words.test.mjs web/test/touch.test.mjs web/test/captures.test.mjs
    ;;
  bench)
    build_web
    npm_install
    LOADER="$(native_loader)" bash bench/web/measure.sh
    ;;
  *) echo "usage: web.sh [build|test|bench]" >&2; exit 2 ;;
esac

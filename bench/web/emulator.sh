#!/usr/bin/env bash
# The page beside a DOS emulator in the browser: js-dos 8.4.1's player (npm, pinned in
# emulator/package-lock.json) running bench/dosbox's square.asm and tone.asm, in one interleaved
# loop with the floor page and the page's pong and breakout (emulator.mjs). Installs nasm and zip
# when missing (as root), and js-dos with npm ci into a temporary folder; the browser is served
# everything from this machine and the run fails should it ask for anything else. Everything it
# writes (js-dos, 50 MB, and npm's cache, 33 MB, removed once installed; the programs, their
# bundles, the browsers' profiles) stays in one temporary folder that it removes.
# Usage: bench/web/emulator.sh [ROUNDS]   (default 3; PAGE: the page, default build-web/loader.html)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
rounds=${1:-3}
page=$(realpath -m "${PAGE:-$repo/build-web/loader.html}")
source "$repo/bench/arguments.sh"
check_rounds "$rounds"
[ -f "$page" ] || { echo "no page at $page: build it first (bash scripts/web.sh build)" >&2; exit 1; }

packages=(nasm zip chromium)
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
APT_LOCK_WAIT=600 bash "$repo/scripts/apt-install.sh" "${packages[@]}"
[ -d "$repo/web/node_modules/puppeteer-core" ] || (cd "$repo/web" && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d /tmp/loader-emulator-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/js-dos" "$work/bundles" "$work/tmp"
cp "$here/emulator/package.json" "$here/emulator/package-lock.json" "$work/js-dos/"
(cd "$work/js-dos" && npm ci --cache "$work/npm-cache" --ignore-scripts --no-audit --no-fund --loglevel=error)
rm -rf "$work/npm-cache"
dist=$work/js-dos/node_modules/js-dos/dist
echo "js-dos $(node -p "require('$work/js-dos/node_modules/js-dos/package.json').version"):" \
  "licence $(node -p "require('$work/js-dos/node_modules/js-dos/package.json').license"), installed" \
  "$(du -sb "$work/js-dos/node_modules/js-dos" | cut -f1) bytes, with its dependencies $(du -sb "$work/js-dos/node_modules" | cut -f1)"

# Each program runs well past the 5 s settling and 10 s measured after the emulator is ready,
# and the looks at its screen and sound after that.
PROGRAM_SECONDS=40
# The PC bench/dosbox gives DOSBox, but for the mixer and the OPL at 44,100 Hz, the only rate
# js-dos's sound worklet plays, and no scaler (the player scales the picture itself).
source "$repo/bench/dosbox/dosbox_conf.sh"
bundle() {
  local name=$1 program=$2 folder=$work/bundles/$1
  mkdir -p "$folder/.jsdos"
  nasm -f bin -I "$repo/bench/dosbox/" -DSECONDS="$PROGRAM_SECONDS" -o "$folder/$program" "$repo/bench/dosbox/$name.asm"
  dosbox_conf 44100 none capture . "$program" >"$folder/.jsdos/dosbox.conf"
  (cd "$folder" && zip -q -X -r "$work/bundles/$name.jsdos" .jsdos "$program")
  rm -rf "$folder"
}
bundle square SQUARE.COM
bundle tone TONE.COM

echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
TMPDIR=$work/tmp node "$here/emulator.mjs" "$page" "$dist" "$work/bundles" "$rounds"
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"

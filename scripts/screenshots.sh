#!/usr/bin/env bash
# Makes the README pictures, 4:3 at 960x720, from headless snapshots of one run: the
# snake under way, a pong round's READY! banner, the game-over words and the orbiting
# dots around the logo. Usage: scripts/screenshots.sh [LOADER]  (default build/loader)
set -euo pipefail
cd "$(dirname "$0")/.."
loader=${1:-build/loader}
if [[ ! -x $loader ]]; then
    echo "screenshots.sh: no loader at $loader; build it first (cmake --build build)" >&2
    exit 1
fi
out=docs/images
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Virtual times of the headless run with Enter at the warning and no key in the games:
# snake frame 400; round 2's banner wait; the game-over pause; stage 7 of the orbit.
snake_ms=5360
banner_ms=7935
words_ms=19755
orbit_ms=32600
status=0
"$loader" --headless --keys 0:enter,33000:space --max-ms 33004 \
    --snap "$snake_ms:$work/snake.png" --snap "$banner_ms:$work/pong.png" \
    --snap "$words_ms:$work/gameover.png" --snap "$orbit_ms:$work/orbit.png" 2>/dev/null || status=$?
if [[ $status -ne 124 ]]; then
    echo "screenshots.sh: the run ended with $status instead of stopping at the credits" >&2
    exit 1
fi
for name in snake pong gameover orbit; do
    # At 4:3, 960x720, as the window's sharp scaling (and Ctrl+F5) shows it: each axis enlarged
    # by its largest whole factor with hard pixel edges, then smoothly for the rest.
    read -r w h < <(identify -format '%w %h\n' "$work/$name.png")
    convert "$work/$name.png" -filter point -resize "$((w * (960 / w)))x$((h * (720 / h)))!" \
        -filter triangle -resize '960x720!' -strip "$out/$name.png"
    echo "$out/$name.png"
done

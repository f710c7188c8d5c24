#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need, if any is missing
# (dpkg-dev unpacks the source packages scripts/debian-source.sh fetches).
# Usage: deps.sh [play|test]
set -euo pipefail
what=${1:-test}
packages=(g++ cmake pkg-config libsdl2-dev libx11-dev libadplug-dev libcli11-dev libtomlplusplus-dev zlib1g-dev libdeflate-dev libpng-dev console-data dpkg-dev)
if [ "$what" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev libxfixes-dev xvfb xauth xdotool x11-apps openbox imagemagick adplay ffmpeg sox clang libclang-rt-14-dev)
  packages+=(desktop-file-utils appstream)
else
  packages+=(ffmpeg)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# console-data asks about keymaps when installed interactively.
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

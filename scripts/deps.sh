#!/usr/bin/env bash
# Installs the Debian packages the build, the show and the tests need, if any is missing
# (dpkg-dev unpacks the source packages scripts/debian-source.sh fetches), waiting for another
# apt to finish (scripts/apt-install.sh).
# Usage: deps.sh [play|test|package]
set -euo pipefail
what=${1:-test}
packages=(g++ cmake pkg-config libsdl2-dev libx11-dev libadplug-dev libcli11-dev libtomlplusplus-dev zlib1g-dev libdeflate-dev libpng-dev console-data dpkg-dev)
if [ "$what" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev libxfixes-dev xvfb xauth xdotool x11-apps openbox imagemagick adplay ffmpeg sox clang libclang-rt-14-dev)
  packages+=(desktop-file-utils appstream bash-completion)
elif [ "$what" = package ]; then
  # Building and checking the Debian package (scripts/package.sh).
  packages+=(debhelper devscripts fakeroot lintian)
else
  packages+=(ffmpeg)
fi
bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"

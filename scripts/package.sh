#!/usr/bin/env bash
# Builds the Debian package in build-package/ (loader_VERSION_ARCH.deb) with Debian's own
# compiler and hardening flags, and checks it with lintian when that is installed.
# Usage: package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh play
# dpkg-buildflags gives Debian's flags, dpkg-shlibdeps the package's dependencies.
if ! command -v dpkg-shlibdeps >/dev/null || ! command -v dpkg-buildflags >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends dpkg-dev
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The build type adds no flags of its own: Debian's are the whole story, as dh_auto_configure
# does. Debian keeps games in /usr/games.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_INSTALL_BINDIR=games -DLOADER_TESTS=OFF -DLOADER_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/*.deb)
echo "$deb"
if command -v lintian >/dev/null; then
  lintian --info "$deb"
fi

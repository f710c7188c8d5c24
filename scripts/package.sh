#!/usr/bin/env bash
# Builds the Debian packages in build-package/ (aqo-loader_VERSION_ARCH.deb and its -dbgsym) with
# debian/, from a clean copy of the source tree, and checks them and the source package with
# lintian: any tag that is not overridden, down to info and pedantic ones, fails the script.
# JOBS: parallel compile jobs (default: the processor count).
# Usage: package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh package
jobs=${JOBS:-$(nproc)}
name=$(dpkg-parsechangelog -S Source)
version=$(dpkg-parsechangelog -S Version)
out=$root/build-package
copy=$out/$name-$version
rm -rf "$out"
mkdir -p "$copy"

# A clean copy: no build folder, no fetched source and no capture enters the package. The
# files' checksums tell tests/install/install_tree.sh whether the package is the tree's.
bash scripts/tree-files.sh | tar --null -T - -cf - | tar -xf - -C "$copy"
(cd "$copy" && find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 sha256sum) >"$out/tree.sha256"

# The source package too, so that lintian checks debian/ itself (copyright, control, rules).
(cd "$out" && dpkg-source --build "$name-$version" >"$out/source.log" 2>&1) ||
  { cat "$out/source.log" >&2; exit 1; }
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b) \
  >"$out/build.log" 2>&1 || { tail -50 "$out/build.log" >&2; echo "package.sh: dpkg-buildpackage failed ($out/build.log)" >&2; exit 1; }

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
ls "$out"/*.deb
lintian -I --pedantic --fail-on error,warning,info,pedantic \
  "$out/${name}_${version}.dsc" "$out/${name}_${version}_${arch}.changes"
echo "lintian: no tag"

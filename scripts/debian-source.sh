#!/usr/bin/env bash
# Fetches Debian's source packages of the release this machine runs and unpacks them into DIR,
# each once: a package already there is not fetched again, so later builds work offline.
# Usage: debian-source.sh DIR PACKAGE...
#
# apt-get checks each downloaded file against the checksums of the Sources index, whose Release
# file is signed by the archive key apt trusts (Signed-By); dpkg-source then unpacks the package
# with Debian's patches applied. The deb-src entries and the Sources indexes live in a private apt
# folder inside DIR, made from the deb entries apt already uses: the system's apt configuration,
# lists and caches are left as they are, and no root is needed. The indexes are removed once the
# packages are unpacked.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: debian-source.sh DIR PACKAGE..." >&2; exit 2; }
mkdir -p "$1"
dir=$(cd "$1" && pwd)
shift
state=$dir/.state
missing=()
for package in "$@"; do
  [ -e "$state/$package.complete" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

apt_dir=$dir/.apt
rm -rf "$apt_dir"
mkdir -p "$state" "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
         sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$apt_dir/sources.list.d/deb-src.sources"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Acquire::Languages=none)
log=$state/apt.log
# Each deb entry appears once per suite; a duplicate deb-src entry is only a warning.
apt-get "${apt_options[@]}" update -qq >"$log" 2>&1 ||
  { cat "$log" >&2; echo "debian-source.sh: apt-get update of the Sources indexes failed" >&2; exit 1; }
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
for package in "${missing[@]}"; do
  log=$state/$package.log
  (cd "$dir" && apt-get "${apt_options[@]}" source -qq "$package/$codename") >"$log" 2>&1 ||
    { cat "$log" >&2; echo "debian-source.sh: apt-get source $package failed" >&2; exit 1; }
  touch "$state/$package.complete"
done
rm -rf "$apt_dir"

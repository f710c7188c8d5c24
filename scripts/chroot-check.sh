#!/usr/bin/env bash
# Installs the package scripts/package.sh built into a fresh chroot of this machine's Debian
# release, runs it there (headless through the whole show against tests/golden/, and in a window
# under Xvfb when that is installed), purges it and checks that nothing of it is left behind. Needs
# root and the Debian archive (debootstrap and apt-get fetch from it). The chroot, some 350 MB, is
# build-chroot/, removed at the end however the script ends.
# Usage: chroot-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
[ "$(id -u)" -eq 0 ] || { echo "chroot-check.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
read -r package version < <(sed -n '1s/^\([^ ]*\) (\([^)]*\)).*/\1 \2/p' debian/changelog)
deb=$root/build-package/${package}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "chroot-check.sh: no $deb (bash scripts/package.sh builds it)" >&2; exit 1; }
bash scripts/apt-install.sh debootstrap
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -m1 -v security ||
  echo http://deb.debian.org/debian)

dir=$root/build-chroot
mounts_under() { findmnt -rn -o TARGET | grep -E "^$dir(/|\$)" || true; }
# Never removed while anything is mounted in it: rm would go through into the mount.
remove_chroot() {
  [ -n "$(mounts_under)" ] && { echo "chroot-check.sh: $dir still has mounts; left in place" >&2; return 1; }
  rm -rf "$dir"
}
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" || umount -l "${mounted[i]}" || true; done
  remove_chroot || true
}
trap cleanup EXIT
remove_chroot
mkdir -p "$dir"
log=$root/build-package/chroot.log
echo "chroot-check.sh: debootstrap $codename from $mirror into $dir (log: $log)"
debootstrap --variant=minbase "$codename" "$dir" "$mirror" >"$log" 2>&1 ||
  { tail -20 "$log" >&2; echo "chroot-check.sh: debootstrap failed" >&2; exit 1; }
mount -t proc proc "$dir/proc" && mounted+=("$dir/proc")

in_chroot() {
  chroot "$dir" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
}
# What is on the system's disk, but for the package manager's own books, logs, caches, /tmp, and
# root's home (where the window keeps the user's settings, which a purge leaves, as it should).
snapshot() {
  (cd "$dir" && find . -xdev \( -path ./proc -o -path ./tmp -o -path ./root -o -path ./var/log -o -path ./var/cache \
    -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o -print | LC_ALL=C sort)
}
before=$(snapshot)

cp "$deb" "$dir/tmp/"
mkdir -p "$dir/tmp/check/tests/golden"
cp tests/golden/* "$dir/tmp/check/tests/golden/"
in_chroot apt-get update -qq >>"$log" 2>&1
in_chroot apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >>"$log" 2>&1 ||
  { tail -20 "$log" >&2; echo "chroot-check.sh: installing $(basename "$deb") failed" >&2; exit 1; }
echo "installed with $(grep -c '^Setting up' "$log") packages: $(in_chroot dpkg-query -W -f='${Package} ${Version}' "$package")"
[ "$(in_chroot sh -c 'command -v loader')" = /usr/games/loader ] || { echo "chroot-check.sh: loader is not /usr/games/loader" >&2; exit 1; }
in_chroot loader --version
in_chroot loader --headless --keys 0:esc || { echo "chroot-check.sh: ESC at the warning ends with $?" >&2; exit 1; }
in_chroot bash /tmp/check/tests/golden/compare.sh /usr/games/loader

if command -v Xvfb >/dev/null; then
  # shellcheck source=tests/support/xvfb.sh
  . tests/support/xvfb.sh
  xvfb_start
  mkdir -p "$dir/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix" && mounted+=("$dir/tmp/.X11-unix")
  in_chroot loader --keys 0:esc 2>&1 | sed 's/^/  /'
  status=${PIPESTATUS[0]}
  umount "$dir/tmp/.X11-unix" && unset 'mounted[-1]'
  xvfb_stop
  [ "$status" -eq 0 ] || { echo "chroot-check.sh: the window run ends with $status" >&2; exit 1; }
  echo "the window opens on Xvfb and ESC ends the show with 0"
fi

in_chroot apt-get purge -y -qq --autoremove "$package" >>"$log" 2>&1
in_chroot dpkg-query -W "$package" >/dev/null 2>&1 && { echo "chroot-check.sh: $package is still known to dpkg" >&2; exit 1; }
left=$(diff <(printf '%s\n' "$before") <(snapshot) || true)
[ -z "$left" ] || { echo "chroot-check.sh: the purge leaves the system changed:" >&2; echo "$left" >&2; exit 1; }
echo "purged, with every package it brought: the system is as debootstrap left it"

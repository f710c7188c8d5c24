#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, with apt-get (as root, or through
# sudo). While another apt or dpkg holds apt's locks (unattended upgrades, another install), it
# says so and waits, up to APT_LOCK_WAIT seconds (default 300), instead of failing at once.
# Usage: apt-install.sh PACKAGE...
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# console-data asks about keymaps when installed interactively.
export DEBIAN_FRONTEND=noninteractive
deadline=$((SECONDS + ${APT_LOCK_WAIT:-300}))
log=$(mktemp "${TMPDIR:-/tmp}/apt-install.XXXXXX")
trap 'rm -f "$log"' EXIT

# apt-get waits for dpkg's lock itself (DPkg::Lock::Timeout) but fails at once on the lock of its
# package lists or of its download folder: such a failure is tried again until the deadline.
apt_get() {
  local said=""
  while :; do
    local left=$((deadline - SECONDS))
    [ "$left" -gt 0 ] || left=0
    if $sudo apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$log"; then
      cat "$log" >&2
      return 0
    fi
    if ! grep -qE '^E: (Could not get lock|Unable to lock)' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$log" >&2
      [ -z "$said" ] || echo "apt-install.sh: apt's lock was still held after ${APT_LOCK_WAIT:-300} s" >&2
      return 1
    fi
    if [ -z "$said" ]; then
      echo "apt-install.sh: another apt or dpkg is at work ($(grep -m1 -oE 'held by process [0-9]+( \([^)]*\))?' "$log" || echo 'it holds the lock')):" \
        "waiting up to $(((deadline - SECONDS + 59) / 60)) min for it to finish" >&2
      said=1
    fi
    sleep "$(( left < 2 ? left : 2 ))"
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"

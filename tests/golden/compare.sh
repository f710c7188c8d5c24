#!/usr/bin/env bash
# Runs a built or installed program through the committed whole show and compares its trace, OPL
# capture and sound with the expected ones in this folder, as the GoldenRun test does for the
# development build: for a program built another way (the Debian package's, on the installed
# libadplug) without GoogleTest.
# Usage: compare.sh LOADER
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: compare.sh LOADER" >&2; exit 2; }
loader=$1
golden=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/loader-golden.XXXXXX")
trap 'rm -rf "$work"' EXIT

mapfile -t args <"$golden/whole_show.args"
"$loader" "${args[@]}" --trace "$work/trace" --dro "$work/show.dro" --wav "$work/show.wav" ||
  { echo "compare.sh: the whole show ended with $?, not 0" >&2; exit 1; }
failed=0
gzip -dc "$golden/whole_show.trace.gz" | cmp - "$work/trace" || { echo "compare.sh: the trace differs" >&2; failed=1; }
cmp "$golden/whole_show.dro" "$work/show.dro" || { echo "compare.sh: the DRO differs" >&2; failed=1; }
# gzip's trailer holds the CRC-32 and the size of what it compressed, little-endian on every machine.
read -r -a b < <(gzip -c "$work/show.wav" | tail -c 8 | od -An -tu1 -w8)
printf -v wav '%08x %d' $((b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24)) $((b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24))
[ "$wav" = "$(cat "$golden/whole_show.wav.crc32")" ] ||
  { echo "compare.sh: the WAV's CRC-32 and size are '$wav', not '$(cat "$golden/whole_show.wav.crc32")'" >&2; failed=1; }
[ "$failed" -eq 0 ] && echo "the whole show gives the committed trace, DRO and WAV"
exit "$failed"

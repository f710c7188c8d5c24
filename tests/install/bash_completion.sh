#!/usr/bin/env bash
# Drives the bash completion as bash does (COMP_WORDS split at COMP_WORDBREAKS, COMP_CWORD the
# word under the cursor) and checks what it offers: the options --help lists, the scaling
# modes, the key names --help gives for a key script, the scenes --scenes lists, and files of
# the kinds each option writes. Exits 77 (skipped) without Debian's bash-completion.
# Usage: bash_completion.sh LOADER COMPLETION_FILE
set -uo pipefail
loader=$(realpath "$1") completion=$(realpath "$2")
framework=/usr/share/bash-completion/bash_completion
[ -f "$framework" ] || { echo "bash-completion is not installed (Debian's bash-completion)"; exit 77; }
# shellcheck disable=SC1090
source "$framework"
source "$completion"
# Outside a real completion bash refuses compopt; what it would set is not what is checked here.
compopt() { :; }

work=$(mktemp -d "${TMPDIR:-/tmp}/loader-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch s.png s.bin s.txt v.mkv v.mp4 v.avi
mkdir sub

failures=0
# complete_as EXPECTED WORD...: the words as bash splits the line, the last under the cursor;
# EXPECTED the offers, sorted, space-separated.
complete_as() {
  local expected=$1
  shift
  COMP_WORDS=("$loader" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  # The line as typed: no blank beside a word break such as ':' or '='.
  COMP_LINE=$loader
  local word before=""
  for word in "$@"; do
    case "$word$before" in
      :* | =* | *: | *=) COMP_LINE+=$word ;;
      *) COMP_LINE+=" $word" ;;
    esac
    before=$word
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _loader "$loader" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: loader $*<TAB> offers '$got', not '$expected'" >&2
    failures=$((failures + 1))
  fi
}
sorted() { tr ' ' '\n' | grep -v '^$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'; }

help=$("$loader" --help)
options=$(printf '%s\n' "$help" | sed -n '/^Options:/,/^$/s/^ *\(-[^ ]*\).*/\1/p' | tr ',' ' ' | sorted)
# "esc, enter, ..., f1 to f10, break, comma, or one printable character": the names, F-keys spelt out.
names=$(printf '%s\n' "$help" | sed -n 's/^Key names for --keys: \(.*\), or one printable.*/\1/p' | tr -d ',' |
  sed -E 's/f1 to f10/f1 f2 f3 f4 f5 f6 f7 f8 f9 f10/' | sorted)
# The scenes --start takes, as --scenes lists them for a run through the whole show.
scenes=$("$loader" --scenes --keys 0:enter,33000:space,40000:a | awk '{print $1}' | sorted)
[ -n "$options" ] && [ -n "$names" ] && [ -n "$scenes" ] || { echo "FAIL: no options, key names or scenes" >&2; exit 1; }

complete_as "--scaling --scanlines" --sca
complete_as "--scaling" --scal
complete_as "--no-config --no-scanlines" --no
complete_as "$options" ""
complete_as "$options" --headless -
complete_as "nearest sharp smooth" --scaling ""
complete_as "nearest sharp smooth" --scaling = ""
complete_as "sharp" --scaling Sh
complete_as "$names" --keys 0 : ""
complete_as "enter esc" --keys 0 : e
complete_as "enter esc" --keys = 0 : e
complete_as "space" --keys 0 : enter,33000 : Sp
complete_as "f1 f10" --keys 0 : F1
# A time is typed, not completed.
complete_as "" --keys 0
complete_as "" --keys 0 : enter,33
complete_as "breakout" --start b
complete_as "$scenes" --start ""
complete_as "s.bin s.png sub" --snap 500 : s
complete_as "" --snap 500
complete_as "sub v.mkv v.mp4" --record ""
complete_as "- s.bin s.png s.txt sub v.avi v.mkv v.mp4" --trace ""
complete_as "" --volume ""
complete_as "" --max-ms ""

if [ "$failures" -gt 0 ]; then
  echo "$failures completion(s) wrong" >&2
  exit 1
fi
echo "the completion offers the options, modes, key names, scenes and files"

#!/usr/bin/env bash
# tests/support/xvfb.sh in scripts that end normally, by an error and by SIGTERM, one of them
# running while the others start: each gets a display of its own that answers at the size
# asked for, its own clean-up still runs, and its server is gone once it has ended.
set -euo pipefail
export HELPER
HELPER=$(cd "$(dirname "$0")" && pwd)/xvfb.sh
work=$(mktemp -d /tmp/loader-xvfb-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/user.sh" <<'EOF'
set -euo pipefail
out=$1
trap 'echo cleaned >"$out.trap"' EXIT
source "$HELPER"
xvfb_start 640x480x24
echo "$DISPLAY $XVFB_PID" >"$out"
xdotool getdisplaygeometry >"$out.geometry"
case $2 in
  ok) ;;
  error) false ;;
  term) touch "$out.ready"; while :; do sleep 0.1; done ;;
esac
EOF

bash "$work/user.sh" "$work/term" term &
term_pid=$!
for _ in $(seq 200); do [ -e "$work/term.ready" ] && break; sleep 0.05; done
[ -e "$work/term.ready" ] || fail "the first script never got its display"
code_ok=0; code_error=0
bash "$work/user.sh" "$work/ok" ok || code_ok=$?
bash "$work/user.sh" "$work/error" error || code_error=$?
kill -TERM "$term_pid"
code_term=0
wait "$term_pid" || code_term=$?

problems=()
for run in ok:0:$code_ok error:1:$code_error term:143:$code_term; do
  IFS=: read -r name expected code <<<"$run"
  [ "$code" -eq "$expected" ] || problems+=("$name: exit $code, not $expected")
  read -r display pid <"$work/$name"
  [ "$(cat "$work/$name.geometry")" = "640 480" ] || problems+=("$name: the display is $(cat "$work/$name.geometry")")
  [ "$(cat "$work/$name.trap" 2>/dev/null)" = cleaned ] || problems+=("$name: the script's own clean-up did not run")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    problems+=("$name: Xvfb $pid on $display outlived its script")
  fi
done
[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
term_display=$(cut -d' ' -f1 "$work/term")
for name in ok error; do
  [ "$(cut -d' ' -f1 "$work/$name")" != "$term_display" ] || fail "$name shared $term_display with a running script"
done
echo ok

#!/usr/bin/env bash
# scripts/apt-install.sh against a stand-in apt-get that answers each call from a plan: a lock
# held by another apt is waited for and said once, any other failure ends the install at once,
# a lock held past the wait fails with a word of it, and nothing runs when nothing is missing.
# Usage: apt_lock.sh SOURCE_DIR
set -uo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/loader-apt.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The stand-ins: sudo runs its command as it is (so no real apt-get is reached by anyone), dpkg-query
# finds installed only what INSTALLED names, apt-get answers the next word of the plan.
mkdir -p "$work/bin"
cat >"$work/bin/sudo" <<'STAND_IN'
#!/usr/bin/env bash
exec "$@"
STAND_IN
cat >"$work/bin/dpkg-query" <<'STAND_IN'
#!/usr/bin/env bash
for p in $INSTALLED; do [ "$p" = "${!#}" ] && { echo 'install ok installed'; exit 0; }; done
exit 1
STAND_IN
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/usr/bin/env bash
echo "$*" >>"$CALLS"
read -r -a plan <"$PLAN"
printf '%s\n' "${plan[*]:1}" >"$PLAN"
case ${plan[0]:-ok} in
  ok) exit 0 ;;
  lists) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
         echo "E: Unable to lock directory /var/lib/apt/lists/" >&2; exit 100 ;;
  dpkg) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 77 (apt)" >&2; exit 100 ;;
  gone) echo "E: Unable to locate package libnothing-dev" >&2; exit 100 ;;
esac
STAND_IN
chmod +x "$work/bin"/*

# plan (apt-get's answers in turn) | installed | wait s | exit | apt-get calls | what stderr says
cases=(
  "ok ok|||0|update install|"
  "lists lists ok ok||30|0|update update update install|held by process 4242 \(unattended-upgr\).*waiting up to 1 min|"
  "ok dpkg ok||30|0|update install install|held by process 77 \(apt\)"
  "gone|||1|update|Unable to locate package"
  "ok gone||30|1|update install|Unable to locate package"
  "lists lists lists lists lists lists lists lists lists lists||3|1|update update*|still held after 3 s"
  "ok ok|cmake g++||0||"
)
for row in "${cases[@]}"; do
  IFS='|' read -r plan installed wait code calls said <<<"$row"
  echo "$plan" >"$work/plan"
  : >"$work/calls"
  PATH="$work/bin:$PATH" PLAN=$work/plan CALLS=$work/calls INSTALLED=$installed APT_LOCK_WAIT=${wait:-0} \
    bash "$source/scripts/apt-install.sh" cmake g++ >"$work/out" 2>"$work/err"
  got=$?
  made=$(awk '{ print $3 }' "$work/calls" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" -eq "$code" ] || fail "plan '$plan': exit $got, not $code: $(cat "$work/err")"
  # shellcheck disable=SC2053
  [[ "$made" == $calls ]] || fail "plan '$plan': apt-get ran '$made', not '$calls'"
  if [ -n "$said" ]; then
    grep -qE -- "$said" "$work/err" || fail "plan '$plan': stderr does not say /$said/: $(cat "$work/err")"
  fi
  waits=$(grep -c 'waiting up to' "$work/err")
  [ "$waits" -le 1 ] || fail "plan '$plan': the wait is said $waits times"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "apt-install.sh waits for apt's locks and fails on anything else"

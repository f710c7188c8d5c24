#!/usr/bin/env bash
# The window's look at its X connection, on a display of its own: the DisplayQueue tests of the
# test program, which skip without one.
source "$(dirname "$0")/lib.sh" "$1"
start_display
status=0
"$LOADER" --gtest_filter='DisplayQueue.*' >"$WORK/gtest.out" 2>&1 || status=$?
cat "$WORK/gtest.out"
[ "$status" -eq 0 ] || fail "the DisplayQueue tests failed"
grep -q '^\[  PASSED  \] 1 test' "$WORK/gtest.out" || fail "the DisplayQueue test did not run"
! grep -q '^\[  SKIPPED \]' "$WORK/gtest.out" || fail "the DisplayQueue test skipped"

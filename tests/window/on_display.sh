#!/usr/bin/env bash
# The test program's tests that need a window, on a display of their own: they skip without one.
# Usage: on_display.sh LOADER_TESTS SUITE
source "$(dirname "$0")/lib.sh" "$1"
suite=$2
start_display
status=0
"$LOADER" --gtest_filter="$suite.*:*/$suite.*" >"$WORK/gtest.out" 2>&1 || status=$?
cat "$WORK/gtest.out"
[ "$status" -eq 0 ] || fail "the $suite tests failed"
grep -q '^\[  PASSED  \] [1-9]' "$WORK/gtest.out" || fail "no $suite test ran"
! grep -q '^\[  SKIPPED \]' "$WORK/gtest.out" || fail "a $suite test skipped"

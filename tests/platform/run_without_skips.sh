#!/usr/bin/env bash
# Runs a GoogleTest program and fails when any of its tests skipped itself or none ran: inside a
# desktop session every test that needs X or the session bus has what it needs.
# Usage: run_without_skips.sh <test program> [gtest arguments...]
out="$("$@" 2>&1)"
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit "$status"
if printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then echo "FAIL: a test skipped inside the desktop session" >&2; exit 1; fi
printf '%s\n' "$out" | grep -q '^\[  PASSED  \] [1-9]' || { echo "FAIL: no test ran" >&2; exit 1; }

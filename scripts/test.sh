#!/usr/bin/env bash
# Installs what is missing, builds Pellwick and runs every test, as CI does: the folders'
# include layering (scripts/check_includes.sh), the test suites in the normal build (benchmarks
# built too), every header under src/ compiled on its own, the same suites under
# AddressSanitizer and UndefinedBehaviorSanitizer (the Sanitize build), then the fuzz programs
# (scripts/fuzz.sh).
# Any failure, sanitizer report or fuzz finding fails the run, and so does a test that skips
# itself for a missing X server or session bus: every test that needs one runs inside a
# throw-away desktop session.
#
#   scripts/test.sh            everything, as CI
#   scripts/test.sh --quick    the include layering, the suites and the headers in the normal build only
#
# With --quick, PELLWICK_BUILD_TYPE=Sanitize runs the sanitized suites instead and
# PELLWICK_BUILD_DIR names the build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
quick=0
case "$#:${1:-}" in
  1:--quick) quick=1 ;;
  0:) ;;
  *) echo "usage: $0 [--quick]" >&2; exit 64 ;;
esac
"$here/scripts/setup.sh"
# A test that needs the X server or the session bus fails instead of skipping when it finds none.
export PELLWICK_REQUIRE_DESKTOP=1
jobs="$(nproc)"

stage_times=()
stage() {  # stage NAME COMMAND...: runs one stage and notes how long it took
  local name="$1" t0=$SECONDS
  shift
  echo "== $name"
  "$@"
  stage_times+=("$name: $((SECONDS - t0)) s")
}

suites() {  # suites BUILD-TYPE BUILD-FOLDER
  local type="$1" build="$2" benchmarks=ON
  # Benchmarks measure the normal build only; a sanitized build leaves them out.
  [ "$type" = Sanitize ] && benchmarks=OFF
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPELLWICK_BUILD_TESTS=ON \
    -DPELLWICK_BUILD_BENCHMARKS="$benchmarks" >/dev/null
  cmake --build "$build" -j "$jobs"
  if ! (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600); then
    failure_digest "$build/Testing/Temporary/LastTest.log"
    return 1
  fi
}

# failure_digest LOG: the lines around each failed check, printed last, where a long run's
# output is still read.
failure_digest() {
  echo "== what failed (from $1)"
  grep -a -B3 -A12 -E '(: Failure$|^FAIL |\[  FAILED  \]|ERROR: |runtime error: |Sanitizer)' "$1" 2>/dev/null | tail -n 200
}

# headers BUILD-FOLDER: every header under src/ compiled on its own (a translation unit that
# includes only it), so that each names what it uses.
headers() {
  cmake --build "$1" -j "$jobs" --target pellwick_headers
}

# The folders' layering first: a lower folder that includes a higher one fails the run before
# anything is built.
stage "include layering" "$here/scripts/check_includes.sh"

if [ "$quick" -eq 1 ]; then
  type="${PELLWICK_BUILD_TYPE:-RelWithDebInfo}"
  stage "tests ($type)" suites "$type" "${PELLWICK_BUILD_DIR:-$here/build-test-$type}"
  stage "headers on their own" headers "${PELLWICK_BUILD_DIR:-$here/build-test-$type}"
else
  stage "tests (RelWithDebInfo)" suites RelWithDebInfo "$here/build-test-RelWithDebInfo"
  stage "headers on their own" headers "$here/build-test-RelWithDebInfo"
  stage "tests (Sanitize)" suites Sanitize "$here/build-test-Sanitize"
  stage "fuzz" "$here/scripts/fuzz.sh"
fi
echo "== all passed"
for line in "${stage_times[@]}"; do echo "  $line"; done

#!/usr/bin/env bash
# Installs what is missing, builds Pellwick with its tests and runs every test.
# PELLWICK_BUILD_TYPE=Sanitize runs them under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
type="${PELLWICK_BUILD_TYPE:-RelWithDebInfo}"
build="${PELLWICK_BUILD_DIR:-$here/build-test-$type}"
# Benchmarks measure the normal build only; a sanitized build skips them.
benchmarks=ON
[ "$type" = Sanitize ] && benchmarks=OFF
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DPELLWICK_BUILD_TESTS=ON \
  -DPELLWICK_BUILD_BENCHMARKS="$benchmarks" >/dev/null
cmake --build "$build" -j "$(nproc)"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

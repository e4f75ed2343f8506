#!/usr/bin/env bash
# Installs what is missing, builds Pellwick and starts it: the program and what it needs to run
# (its libraries and the pictures it shows), not the tests, benchmarks and other tools.
# Arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
build="${PELLWICK_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${PELLWICK_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target pellwick
exec "$build/src/app/pellwick" "$@"

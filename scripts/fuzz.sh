#!/usr/bin/env bash
# Builds the fuzz programs (fuzz/, clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each over its seed corpus for a fixed number of
# executions. Any crash, sanitizer report or broken property fails the run; the input that
# caused it is saved and printed, so that it can become a seed in fuzz/corpus/<program>/.
#
#   scripts/fuzz.sh [--runs N] [--time SECONDS] [--only NAME] [--keep DIR]
#
# --runs N        executions per program (default 20000; PELLWICK_FUZZ_RUNS)
# --time SECONDS  run each program this long instead (a longer hunt: --time 3600)
# --only NAME     one program, e.g. fuzz_ps_rows
# --keep DIR      keep the inputs the run found interesting in DIR/<program>/
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs="${PELLWICK_FUZZ_RUNS:-20000}"
seconds=""
only=""
keep=""
usage() { echo "usage: $0 [--runs N] [--time SECONDS] [--only NAME] [--keep DIR]" >&2; exit 64; }
while [ "$#" -gt 0 ]; do
  # Every option takes a value: one missing (or empty) is a usage error.
  [ "$#" -ge 2 ] && [ -n "$2" ] || usage
  case "$1" in
    --runs) runs="$2" ;;
    --time) seconds="$2" ;;
    --only) only="$2" ;;
    --keep) keep="$2" ;;
    *) usage ;;
  esac
  shift 2
done
[[ "$runs" =~ ^[0-9]+$ ]] || usage
[ -z "$seconds" ] || [[ "$seconds" =~ ^[0-9]+$ ]] || usage

build="${PELLWICK_FUZZ_BUILD_DIR:-$here/build-fuzz}"
started=$SECONDS
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLWICK_BUILD_FUZZERS=ON -DPELLWICK_BUILD_TESTS=OFF -DPELLWICK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target pellwick_fuzzers
echo "fuzz: built in $((SECONDS - started)) s"

# Scratch files live in memory when possible: the programs that write files (the settings
# store, the autostart entry, the /proc fixture) would otherwise wait on the disk's syncs.
scratch_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
work="$(mktemp -d "$scratch_root/pellwick-fuzz.XXXXXX")"
export TMPDIR="$work"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

failed=()
summary=()
for program in "$build"/fuzz/fuzz_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name="$(basename "$program")"
  if [ -n "$only" ] && [ "$name" != "$only" ]; then continue; fi
  seeds="$here/fuzz/corpus/$name"
  found="$work/$name"
  mkdir -p "$found" "$work/artifacts-$name"
  limit=(-runs="$runs")
  [ -n "$seconds" ] && limit=(-max_total_time="$seconds")
  t0=$SECONDS
  if "$program" "${limit[@]}" -max_len=4096 -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts-$name/" "$found" "$seeds" >"$work/$name.log" 2>&1; then
    done_line="$(grep -E '^Done [0-9]+ runs' "$work/$name.log" | tail -n 1)"
    summary+=("$name: ${done_line:-finished} ($((SECONDS - t0)) s)")
  else
    failed+=("$name")
    summary+=("$name: FINDING ($((SECONDS - t0)) s)")
    echo "fuzz: $name found a problem:" >&2
    grep -E 'ERROR|property broken|runtime error|SUMMARY|^    #[0-9]' "$work/$name.log" | head -n 40 >&2 || true
    for artifact in "$work/artifacts-$name"/*; do
      [ -f "$artifact" ] || continue
      echo "fuzz: input ($(basename "$artifact")), base64:" >&2
      base64 -w 0 "$artifact" >&2; echo >&2
      mkdir -p "$here/fuzz/findings" && cp "$artifact" "$here/fuzz/findings/$name-$(basename "$artifact")"
    done
  fi
  if [ -n "$keep" ]; then mkdir -p "$keep/$name" && cp -n "$found"/* "$keep/$name/" 2>/dev/null || true; fi
done

echo "fuzz: executions per program:"
for line in "${summary[@]}"; do echo "  $line"; done
echo "fuzz: total $((SECONDS - started)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs copied to fuzz/findings/)" >&2
  exit 1
fi

#!/usr/bin/env bash
# The project's scripts refuse bad arguments with their usage line and status 64 before they
# do anything (a missing value, an unknown option, a number that is none), and the set-up
# script refuses a pixel-font package whose SHA-256 is not the pinned one, saying so, without
# touching the network and without installing anything.
# Usage: script_arguments_test.sh <source root>
set -u
[ "$#" -eq 1 ] && [ -d "$1/scripts" ] || { echo "usage: $0 <source root>" >&2; exit 64; }
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Should a script take bad arguments for good ones after all, it builds, installs, fetches or
# starts nothing here: the tools it would do that with only say so.
mkdir -p "$work/stubs"
for tool in cmake ctest ninja npm apt-get sudo Xvfb clang clang++ top htop script xdotool perf; do
  printf '#!/bin/sh\necho "%s ran" >&2\nexit 99\n' "$tool" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done
export PATH="$work/stubs:$PATH"

# script and arguments | what it must print
usage_cases=(
  "scripts/fuzz.sh --runs"
  "scripts/fuzz.sh --runs many"
  "scripts/fuzz.sh --time"
  "scripts/fuzz.sh --time soon"
  "scripts/fuzz.sh --only"
  "scripts/fuzz.sh --keep"
  "scripts/fuzz.sh --runs 10 --keep"
  "scripts/fuzz.sh --fast"
  "scripts/test.sh --slow"
  "scripts/test.sh --quick --quick"
  "scripts/setup.sh --deps"
  "scripts/setup.sh --font-tarball"
  "scripts/setup.sh --font"
  "scripts/check_includes.sh $work/no-such-folder"
  "scripts/desktop-session.sh"
  "scripts/desktop-session.sh --screen"
  "scripts/desktop-session.sh --screen big true"
  "bench/measure_resident_cost.sh"
  "bench/measure_resident_cost.sh /bin/true soon"
  "bench/measure_walk_cost.sh"
  "bench/measure_walk_cost.sh /bin/true soon"
)
for c in "${usage_cases[@]}"; do
  read -r -a words <<<"$c"
  out="$(cd "$work" && timeout 60 bash "$root/${words[0]}" "${words[@]:1}" 2>&1)"
  status=$?
  [ "$status" -eq 64 ] || fail "$c: status $status, not 64 ($out)"
  case "$out" in
    usage:*) ;;
    *) fail "$c: does not print its usage: $out" ;;
  esac
  case "$out" in
    *"unbound variable"*) fail "$c: $out" ;;
  esac
done

# A font package whose hash is not the pinned one stops the set-up with a clear message and
# leaves no font behind.
printf 'not the font package' >"$work/silkscreen.tgz"
out="$(bash "$root/scripts/setup.sh" --font-only --font-tarball "$work/silkscreen.tgz" --deps "$work/deps" 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "a font package with a wrong hash: status $status, not 1 ($out)"
wrong="$(sha256sum "$work/silkscreen.tgz" | cut -d ' ' -f 1)"
case "$out" in
  *"SHA-256 $wrong"*"not the pinned"*) ;;
  *) fail "a font package with a wrong hash: the message does not name the hash found and the pinned one: $out" ;;
esac
[ ! -e "$work/deps/silkscreen" ] || fail "a font package with a wrong hash left a font behind"

# A missing tarball is said so, too.
out="$(bash "$root/scripts/setup.sh" --font-only --font-tarball "$work/none.tgz" --deps "$work/deps" 2>&1)"
status=$?
[ "$status" -eq 1 ] && [[ "$out" == *"no font tarball at $work/none.tgz"* ]] ||
  fail "a missing font package: status $status ($out)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "script arguments: ok"

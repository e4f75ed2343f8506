#!/usr/bin/env bash
# What the running program costs while the companion walks without a pause: a walk is asked
# for ("--walk-now") as soon as the last one ends, for a span of seconds. Prints the program's
# own CPU (every thread, from the kernel's nanosecond run times) as a percent of one core over
# the span and over the time she actually walked, and its wake-ups a second.
#
#   scripts/desktop-session.sh bench/measure_walk_cost.sh <path to pellwick> [seconds] [perf.data]
#
# Default span 30 s. With a third argument, `perf record -g` follows the program over the
# span and writes there.
set -u
if [ "$#" -lt 1 ] || [ "$#" -gt 3 ] || ! [[ "${2:-1}" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <path to pellwick> [seconds] [perf.data]" >&2
  exit 64
fi
program="$1"
span="${2:-30}"
perfOut="${3:-}"

# Run time of every thread in nanoseconds, and voluntary context switches of every thread.
runtime() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n + 0 }'; }
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

# She walks only while calm and while the pointer is off her; no welcome window.
mkdir -p "$XDG_CONFIG_HOME/pellwick"
cat >"$XDG_CONFIG_HOME/pellwick/defaults.json" <<'JSON'
{"format": 1, "values": {"warmMoodThreshold": 10000, "hotMoodThreshold": 10000, "overloadMoodThreshold": 10000,
 "hasShownPurchaseOnboarding_v1": true, "hasSeenFloatingPetHint": true}}
JSON
xdotool mousemove 5 5

"$program" >"${PELLWICK_SESSION_DIR:-/tmp}/measure-walk.log" 2>&1 &
app=$!
pet=""
for _ in $(seq 1 100); do
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"Pellwick.pet"' && pet=$w
  done
  [ -n "$pet" ] && break
  sleep 0.1
done
[ -n "$pet" ] || { echo "no companion window" >&2; kill "$app"; exit 1; }
sleep 4  # past start-up
place() { xdotool getwindowgeometry "$pet" 2>/dev/null | awk '/Position/ { print $2 }'; }

perfPid=""
if [ -n "$perfOut" ]; then
  if [ -n "${PERF_EVENTS:-}" ]; then  # counts of these events instead of a profile
    perf stat -e "$PERF_EVENTS" -o "$perfOut" -p "$app" >/dev/null 2>&1 &
  else
    perf record ${PERF_CALL_GRAPH:--g} -o "$perfOut" -p "$app" >/dev/null 2>&1 &
  fi
  perfPid=$!
  sleep 1
fi

# Idle before, for comparison (5 s).
r0=$(runtime "$app"); s0=$(switches "$app"); sleep 5; r1=$(runtime "$app"); s1=$(switches "$app")
idle=$(echo "($r1 - $r0) / 1000000000 / 5 * 100" | bc -l)
idleWakes=$(echo "($s1 - $s0) / 5" | bc -l)

r0=$(runtime "$app"); s0=$(switches "$app"); start=$(date +%s.%N)
walkingPolls=0; polls=0; walks=0; last=$(place); still=99
while :; do
  now=$(date +%s.%N)
  [ "$(echo "$now - $start >= $span" | bc)" -eq 1 ] && break
  if [ "$still" -ge 2 ]; then  # resting: ask for the next walk
    "$program" --walk-now >/dev/null 2>&1
    walks=$((walks + 1)); still=0
  fi
  sleep 0.05
  here=$(place); polls=$((polls + 1))
  if [ "$here" != "$last" ]; then walkingPolls=$((walkingPolls + 1)); still=0; last=$here; else still=$((still + 1)); fi
done
r1=$(runtime "$app"); s1=$(switches "$app"); end=$(date +%s.%N)

[ -n "$perfPid" ] && { kill -INT "$perfPid"; wait "$perfPid" 2>/dev/null; }
import -window root "${PELLWICK_SESSION_DIR:-/tmp}/measure-walk-last.png" 2>/dev/null
kill -TERM "$app"; wait "$app" 2>/dev/null

elapsed=$(echo "$end - $start" | bc -l)
cpu=$(echo "($r1 - $r0) / 1000000000" | bc -l)
share=$(echo "$walkingPolls / $polls" | bc -l)
printf 'idle before: %.2f %% of one core, %.1f wake-ups a second\n' "$idle" "$idleWakes"
printf 'walking: %d walks asked for over %.1f s; she moved in %.0f %% of the polls\n' "$walks" "$elapsed" \
  "$(echo "$share * 100" | bc -l)"
printf 'program CPU: %.0f ms = %.2f %% of one core over the span, %.2f %% over the time she walked\n' \
  "$(echo "$cpu * 1000" | bc -l)" "$(echo "$cpu / $elapsed * 100" | bc -l)" \
  "$(echo "$cpu / ($elapsed * ($share + 0.0001)) * 100" | bc -l)"
printf 'wake-ups (voluntary context switches, every thread): %.1f a second\n' \
  "$(echo "($s1 - $s0) / $elapsed" | bc -l)"

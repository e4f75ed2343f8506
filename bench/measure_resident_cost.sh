#!/usr/bin/env bash
# What the running program costs while the desktop is idle, beside top and htop started
# with it: CPU over a span (children included), wake-ups a second, and how often the
# settings file is written.
#
#   scripts/desktop-session.sh bench/measure_resident_cost.sh <path to pellwick> [cpu seconds] [write seconds]
#
# Defaults: CPU over 180 s (the tools at their 3 s interval), file writes over 600 s.
set -u
if [ "$#" -lt 1 ] || [ "$#" -gt 3 ] || ! [[ "${2:-1}${3:-1}" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <path to pellwick> [cpu seconds] [write seconds]" >&2
  exit 64
fi
program="$1"
span="${2:-180}"
writeSpan="${3:-600}"
hz=$(getconf CLK_TCK)

# utime + stime + cutime + cstime of a process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The same in nanoseconds: the scheduler's run time of every thread (schedstat), plus the
# reaped children's ticks. Ticks are whole and each reading is rounded down, which moves a
# figure of 100 ms by up to 20 ms; run times show what a tick count cannot.
runtime() {
  local threads children
  threads=$(cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n + 0 }')
  children=$(awk '{ sub(/^.*\) /, ""); print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0)
  echo "$threads + $children * 1000000000 / $hz" | bc
}
# Voluntary context switches of every thread of a process.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
inode() { stat -c %i "$1" 2>/dev/null || echo none; }

# Every process below $1, the first found named $2.
descendant() {
  local pid child found
  for child in $(pgrep -P "$1"); do
    if [ "$(cat /proc/"$child"/comm 2>/dev/null)" = "$2" ]; then echo "$child"; return; fi
    found=$(descendant "$child" "$2")
    if [ -n "$found" ]; then echo "$found"; return; fi
  done
}

work="$(mktemp -d)"
trap 'exec 7>&-; rm -rf "$work"' EXIT
# htop reads its keys from the terminal script gives it: that terminal's input is a fifo
# nobody writes to (held open here, so it never ends), or htop takes what it reads for keys
# and quits.
mkfifo "$work/keys"
exec 7<>"$work/keys"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(ls -d /proc/[0-9]* | wc -l) processes"
"$program" >/dev/null 2>&1 &
app=$!
top -d 3 -b >/dev/null 2>&1 &
topPid=$!
TERM=xterm script -q -c "htop -d 30" /dev/null >/dev/null 2>&1 <&7 &
htopWrapper=$!
sleep 5  # everyone past start-up
htopPid=$(descendant "$htopWrapper" htop)
if [ -z "$htopPid" ]; then
  echo "htop did not start" >&2
  htopPid=0
fi

defaults="$XDG_CONFIG_HOME/pellwick/defaults.json"
a0=$(ticks "$app"); t0=$(ticks "$topPid"); h0=$(ticks "$htopPid"); s0=$(switches "$app")
an0=$(runtime "$app"); tn0=$(runtime "$topPid"); hn0=$(runtime "$htopPid")
writes=0; last=$(inode "$defaults"); start=$(date +%s.%N)
while :; do
  sleep 0.5
  now=$(date +%s.%N)
  current=$(inode "$defaults")
  if [ "$current" != "$last" ]; then writes=$((writes + 1)); last="$current"; fi
  elapsed=$(echo "$now - $start" | bc -l)
  if [ -z "${cpuDone:-}" ] && [ "$(echo "$elapsed >= $span" | bc)" -eq 1 ]; then
    a1=$(ticks "$app"); t1=$(ticks "$topPid"); h1=$(ticks "$htopPid"); s1=$(switches "$app")
    an1=$(runtime "$app"); tn1=$(runtime "$topPid"); hn1=$(runtime "$htopPid")
    cpuDone=1; cpuElapsed=$elapsed
    kill -0 "$htopPid" 2>/dev/null || echo "htop ended before the span did: its figure is short" >&2
    loadAfter="$(cut -d' ' -f1-3 /proc/loadavg)"
  fi
  [ "$(echo "$elapsed >= $writeSpan" | bc)" -eq 1 ] && break
done

kill -TERM "$app"; wait "$app" 2>/dev/null
kill "$topPid" "$htopWrapper" 2>/dev/null; [ "$htopPid" -gt 0 ] && kill "$htopPid" 2>/dev/null
wait 2>/dev/null
echo "load at the end of the CPU span: $loadAfter"

app_ms=$(echo "($a1 - $a0) * 1000 / $hz" | bc -l)
top_ms=$(echo "($t1 - $t0) * 1000 / $hz" | bc -l)
htop_ms=$(echo "($h1 - $h0) * 1000 / $hz" | bc -l)
printf 'over %.0f s: program %.0f ms of CPU (children included), top -d 3 %.0f ms, htop -d 30 %.0f ms\n' \
  "$cpuElapsed" "$app_ms" "$top_ms" "$htop_ms"
printf 'ratio to top: %.2f   ratio to htop: %.2f\n' \
  "$(echo "$app_ms / ($top_ms + 0.001)" | bc -l)" "$(echo "$app_ms / ($htop_ms + 0.001)" | bc -l)"
app_ns=$(echo "($an1 - $an0) / 1000000" | bc -l)
top_ns=$(echo "($tn1 - $tn0) / 1000000" | bc -l)
htop_ns=$(echo "($hn1 - $hn0) / 1000000" | bc -l)
printf 'by run time: program %.1f ms, top -d 3 %.1f ms, htop -d 30 %.1f ms; ratio to top: %.2f   ratio to htop: %.2f\n' \
  "$app_ns" "$top_ns" "$htop_ns" "$(echo "$app_ns / ($top_ns + 0.001)" | bc -l)" "$(echo "$app_ns / ($htop_ns + 0.001)" | bc -l)"
printf 'wake-ups (voluntary context switches, every thread): %.2f a second\n' \
  "$(echo "($s1 - $s0) / $cpuElapsed" | bc -l)"
printf 'settings-file writes in %.0f s: %d\n' "$writeSpan" "$writes"

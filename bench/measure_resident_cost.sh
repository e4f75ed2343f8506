#!/usr/bin/env bash
# What the running program costs while the desktop is idle, beside top and htop started
# with it: CPU over a span (children included), wake-ups a second, and how often the
# settings file is written.
#
#   scripts/desktop-session.sh bench/measure_resident_cost.sh <path to pellwick> [cpu seconds] [write seconds]
#
# Defaults: CPU over 180 s (the tools at their 3 s interval), file writes over 600 s.
set -u
program="$1"
span="${2:-180}"
writeSpan="${3:-600}"
hz=$(getconf CLK_TCK)

# utime + stime + cutime + cstime of a process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Voluntary context switches of every thread of a process.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
inode() { stat -c %i "$1" 2>/dev/null || echo none; }

"$program" >/dev/null 2>&1 &
app=$!
top -d 3 -b >/dev/null 2>&1 &
topPid=$!
TERM=xterm script -q -c "htop -d 30" /dev/null >/dev/null 2>&1 </dev/zero &
htopWrapper=$!
sleep 5  # everyone past start-up
htopPid=$(pgrep -P "$htopWrapper" -x htop | head -n 1)
[ -n "$htopPid" ] || htopPid=$(pgrep -n -x htop)

defaults="$XDG_CONFIG_HOME/pellwick/defaults.json"
a0=$(ticks "$app"); t0=$(ticks "$topPid"); h0=$(ticks "$htopPid"); s0=$(switches "$app")
writes=0; last=$(inode "$defaults"); start=$(date +%s.%N)
while :; do
  sleep 0.5
  now=$(date +%s.%N)
  current=$(inode "$defaults")
  if [ "$current" != "$last" ]; then writes=$((writes + 1)); last="$current"; fi
  elapsed=$(echo "$now - $start" | bc -l)
  if [ -z "${cpuDone:-}" ] && [ "$(echo "$elapsed >= $span" | bc)" -eq 1 ]; then
    a1=$(ticks "$app"); t1=$(ticks "$topPid"); h1=$(ticks "$htopPid"); s1=$(switches "$app")
    cpuDone=1; cpuElapsed=$elapsed
  fi
  [ "$(echo "$elapsed >= $writeSpan" | bc)" -eq 1 ] && break
done

kill -TERM "$app"; wait "$app" 2>/dev/null
kill "$topPid" "$htopWrapper" 2>/dev/null; kill "$htopPid" 2>/dev/null
wait 2>/dev/null

app_ms=$(echo "($a1 - $a0) * 1000 / $hz" | bc -l)
top_ms=$(echo "($t1 - $t0) * 1000 / $hz" | bc -l)
htop_ms=$(echo "($h1 - $h0) * 1000 / $hz" | bc -l)
printf 'over %.0f s: program %.0f ms of CPU (children included), top -d 3 %.0f ms, htop -d 30 %.0f ms\n' \
  "$cpuElapsed" "$app_ms" "$top_ms" "$htop_ms"
printf 'ratio to top: %.2f   ratio to htop: %.2f\n' \
  "$(echo "$app_ms / ($top_ms + 0.001)" | bc -l)" "$(echo "$app_ms / ($htop_ms + 0.001)" | bc -l)"
printf 'wake-ups (voluntary context switches, every thread): %.2f a second\n' \
  "$(echo "($s1 - $s0) / $cpuElapsed" | bc -l)"
printf 'settings-file writes in %.0f s: %d\n' "$writeSpan" "$writes"

#!/usr/bin/env bash
# The whole program's start and end on a hostile machine, inside the desktop session: session
# and system buses that take connections and never answer (a stopped bus daemon), SIGTERM
# while the start waits on them, a soft descriptor limit of 1024, a runtime folder that
# another user made first, with two starts; and the time together written at every clean end
# (SIGTERM, SIGINT, SIGHUP, the X server gone) and, by the periodic write, before a kill -9.
# Usage (inside scripts/desktop-session.sh): hostile_start_test.sh <path to pellwick> [case...]
set -u
program="$1"; shift
cases=("$@")
[ "${#cases[@]}" -gt 0 ] || cases=(silent_buses sigterm_while_buses_are_asked descriptor_limit
                                    runtime_squatted_two_starts time_together_at_every_end
                                    kill_nine_loses_at_most_a_minute)
root="$PELLWICK_SESSION_DIR/hostile-start"
mkdir -p "$root"
. "$(dirname "$0")/e2e_cases.sh"
status=""

# A fresh settings folder and runtime folder for the case.
new_profile() {
  export XDG_CONFIG_HOME="$root/$current/config"
  export XDG_RUNTIME_DIR="$root/$current/runtime"
  settings="$XDG_CONFIG_HOME/pellwick/defaults.json"
  mkdir -p "$XDG_CONFIG_HOME"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
}

# A bus daemon listening at PATH, then stopped: it takes every connection into its queue and
# answers none, as a wedged daemon does.
stopped_bus() {
  dbus-daemon --session --nofork --address="unix:path=$1" >/dev/null 2>&1 &
  local daemon=$!
  helpers+=("$daemon")
  for _ in $(seq 1 100); do [ -S "$1" ] && break; sleep 0.05; done
  [ -S "$1" ] || { fail "the bus daemon did not come up"; return 1; }
  kill -STOP "$daemon"
}

# Whether process PID has its own handler for SIGTERM in place.
catches_sigterm() {
  local mask
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (16#$mask >> 14) & 1 ))
}

ends_within() {  # ends_within SECONDS: the program ends by then; sets `status`
  local end=$((SECONDS + $1))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt "$end" ]; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then return 1; fi
  wait "$pid"; status=$?
  pid=""
}

# A second start hands "show" over within SECONDS: the first has finished its start and its
# event loop answers. The second start waits for the first to hold its lock (its socket is
# there), or two starts at once would race for it and either may be the one that runs.
hands_over_within() {
  local end=$((SECONDS + $1))
  while [ ! -S "$XDG_RUNTIME_DIR/pellwick.sock" ] && [ $SECONDS -lt "$end" ]; do sleep 0.05; done
  while [ $SECONDS -lt "$end" ]; do
    timeout 15 "$program" >>"$root/$current/second.log" 2>&1 && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; note "the first start ended on its own with status $?"; pid=""
      return 1
    fi
    sleep 0.2
  done
  return 1
}

case_silent_buses() {
  new_profile
  stopped_bus "$root/$current/session-bus" || return
  stopped_bus "$root/$current/system-bus" || return
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/$current/session-bus"
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/$current/system-bus"
  local started=$SECONDS
  "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  hands_over_within 25 || { cat "$root/$current/program.log" >&2; fail "the start did not finish with silent buses"; }
  [ -n "$pid" ] || return
  note "a second start (which asks the silent buses too) was answered $((SECONDS - started)) s after the first began"
  [ -s "$settings" ] || fail "no settings written"
  [ "$(grep -c 'pellwick: ' "$root/$current/program.log")" -eq 1 ] &&
    grep -q 'did not answer' "$root/$current/program.log" ||
    { cat "$root/$current/program.log" >&2; fail "expected one line saying the buses did not answer"; }
  kill -TERM "$pid"
  if ends_within 5; then
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  else
    fail "SIGTERM did not end the program"
  fi
  unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
}

# SIGTERM while the start still waits on the buses ends it at once.
case_sigterm_while_buses_are_asked() {
  new_profile
  stopped_bus "$root/$current/session-bus" || return
  DBUS_SESSION_BUS_ADDRESS="unix:path=$root/$current/session-bus" "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do catches_sigterm "$pid" && break; sleep 0.02; done
  catches_sigterm "$pid" || { fail "the program never caught SIGTERM"; return; }
  kill -TERM "$pid"
  ends_within 2 || { fail "SIGTERM during the start did not end the program"; return; }
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM during the start"
}

# A soft limit of 1024 on open descriptors is raised towards the hard one.
case_descriptor_limit() {
  new_profile
  local hard expected soft
  hard=$(ulimit -Hn)
  [ "$hard" = unlimited ] && expected=65536 || expected=$(( hard < 65536 ? hard : 65536 ))
  if [ "$expected" -le 1024 ]; then echo "SKIP [$current]: the hard limit here is $hard" >&2; return; fi
  (ulimit -Sn 1024 && exec "$program") >"$root/$current/program.log" 2>&1 &
  pid=$!
  hands_over_within 20 || { cat "$root/$current/program.log" >&2; fail "the program did not start"; return; }
  soft=$(awk '/^Max open files/ {print $4}' "/proc/$pid/limits")
  note "soft limit $soft (hard $hard)"
  [ "$soft" = "$expected" ] || fail "the soft limit is $soft, not $expected"
  kill -TERM "$pid"; ends_within 5 || fail "SIGTERM did not end the program"
}

# Without XDG_RUNTIME_DIR the second-start socket falls back to /tmp/pellwick-<uid>, which
# another user made first here: the program runs without the socket, and a second start ends
# and says why instead of running beside the first.
case_runtime_squatted_two_starts() {
  if [ "$(id -u)" -ne 0 ]; then echo "SKIP [$current]: acting as two other users needs root" >&2; return; fi
  local user=42425 squatter=65534
  local squat="/tmp/pellwick-$user" home
  home="$(mktemp -d /tmp/pellwick-user.XXXXXX)"
  chown "$user:$user" "$home"
  rm -rf "$squat"
  mkdir -m 755 "$squat" && chown "$squatter:$squatter" "$squat"
  local as_user=(env -u XDG_RUNTIME_DIR -u TMPDIR HOME="$home" XDG_CONFIG_HOME="$home/config"
                 DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus"
                 setpriv --reuid "$user" --regid "$user" --clear-groups "$program")
  "${as_user[@]}" >"$root/$current/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do [ -s "$home/config/pellwick/defaults.json" ] && break; sleep 0.1; done
  [ -s "$home/config/pellwick/defaults.json" ] || { cat "$root/$current/program.log" >&2; fail "the first start wrote no settings"; }
  local second
  timeout 20 "${as_user[@]}" >"$root/$current/second.log" 2>&1; second=$?
  note "the second start ended with status $second: $(cat "$root/$current/second.log")"
  [ "$second" -eq 1 ] || fail "the second start ended with status $second"
  grep -q 'already runs' "$root/$current/second.log" || fail "the second start did not say why it ends"
  kill -0 "$pid" 2>/dev/null || fail "the first start ended"
  [ "$(pgrep -u "$user" -x pellwick | wc -l)" -eq 1 ] || fail "not exactly one copy runs: $(pgrep -u "$user" -a pellwick)"
  kill -TERM "$pid"
  ends_within 5 || fail "SIGTERM did not end the first start"
  rm -rf "$home" "$squat"
}

# The seconds together of today as the settings file holds them, whole; empty when none.
stored_seconds() {
  local data
  data=$(grep -A1 '"companionGrowth_v1"' "$settings" 2>/dev/null | sed -n 's/.*"data": "\([^"]*\)".*/\1/p')
  [ -n "$data" ] || return 1
  echo "$data" | base64 -d 2>/dev/null | grep -o '"companionSeconds":[0-9.e+-]*' | cut -d: -f2 | cut -d. -f1
}

# Settings of a day with nothing left to earn: the time experience at its cap, every daily
# mission done and the heat seen, with 3700 seconds together. Only the seconds change from
# here, whatever the machine's load does to her mood.
seed_day_past_the_cap() {
  local today week state
  today=$(date +%F); week=$(date +%G-W%V)
  state=$(printf '{"day":"%s","week":"%s","companionSeconds":3700,"timeXPToday":60,"sawHeatToday":true,"completedMissions":["companionTime","coolDown","pat","reviewProcesses"],"streakDays":1,"lastStreakDay":"%s"}' "$today" "$week" "$today" | base64 -w0)
  mkdir -p "$(dirname "$settings")"
  printf '{"format": 1, "values": {"samplingInterval": 2, "companionGrowth_v1": {"data": "%s"}}}\n' "$state" >"$settings"
}

# The start-up has written the settings file (every key filled in).
started_up() {
  for _ in $(seq 1 150); do grep -q '"samplingInterval": 2' "$settings" 2>/dev/null && grep -q '"cpuThreshold"' "$settings" && return 0; sleep 0.1; done
  return 1
}

# Each clean end writes the seconds counted since the start-up's write.
case_time_together_at_every_end() {
  if [ "$(date +%H%M)" -ge 2358 ]; then echo "SKIP [$current]: the day changes during the case" >&2; return; fi
  local end seconds display displayfile xvfb
  for end in TERM INT HUP display_gone; do
    new_profile
    seed_day_past_the_cap
    display="$DISPLAY"
    if [ "$end" = display_gone ]; then
      displayfile="$root/$current/display"
      rm -f "$displayfile"
      Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
      xvfb=$!
      helpers+=("$xvfb")
      for _ in $(seq 1 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
      display=":$(tr -dc '0-9' <"$displayfile")"
    fi
    DISPLAY="$display" "$program" >"$root/$current/program-$end.log" 2>&1 &
    pid=$!
    started_up || { cat "$root/$current/program-$end.log" >&2; fail "$end: the start-up wrote no settings"; continue; }
    # Time together counts from the second tick on, one sampling interval apart.
    sleep 7
    if [ "$end" = display_gone ]; then kill -KILL "$xvfb"; wait "$xvfb" 2>/dev/null; else kill -"$end" "$pid"; fi
    ends_within 10 || { fail "$end: the program did not end"; continue; }
    [ "$status" -eq 0 ] || fail "$end: exit status $status"
    seconds=$(stored_seconds)
    note "$end: ${seconds:-no} seconds together written"
    [ "${seconds:-0}" -ge 3702 ] || fail "$end: the time together was not written (${seconds:-nothing}; 3700 before)"
  done
}

# On a day with nothing left to earn only the seconds change; a kill -9 loses at most the
# last minute of them, for the periodic write carries them.
case_kill_nine_loses_at_most_a_minute() {
  if [ "$(date +%H%M)" -ge 2356 ]; then echo "SKIP [$current]: the day changes during the case" >&2; return; fi
  new_profile
  local started seconds elapsed
  seed_day_past_the_cap
  "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  started_up || { cat "$root/$current/program.log" >&2; fail "the start-up wrote no settings"; return; }
  started=$SECONDS
  # A minute and some: the periodic write comes once within it.
  sleep 70
  elapsed=$((SECONDS - started))
  kill -KILL "$pid"; wait "$pid" 2>/dev/null; pid=""
  seconds=$(stored_seconds)
  note "${seconds:-no} seconds together on disk ${elapsed} s after the start-up's write (3700 before)"
  [ "${seconds:-0}" -ge $((3700 + elapsed - 60)) ] || fail "a kill -9 lost more than a minute: ${seconds:-nothing} on disk"
}

run_cases "hostile start" "${cases[@]}"

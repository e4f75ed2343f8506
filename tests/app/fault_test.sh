#!/usr/bin/env bash
# The whole program in broken surroundings, inside the desktop session: a read-only settings
# folder and a full disk (the user is told once), the settings file replaced by garbage while
# it runs, no session bus,
# the notification daemon killed and started again, the tray host killed and started again,
# the X server gone, and SIGTERM while the settings are being written; and hostile ones: the
# runtime folder made first by another user or too deep for a socket, a named pipe, a link
# to /dev/zero or a file over the size limit at the settings path, and thresholds of zero
# and below in the settings file. Each case checks what the user sees (the program keeps
# running, what it prints, how it ends) and what is on disk afterwards.
# Usage (inside scripts/desktop-session.sh): fault_test.sh <path to pellwick> [case...]
# Screenshots go to $PELLWICK_TEST_OUTPUT when it is set.
set -u
program="$1"; shift
cases=("$@")
[ "${#cases[@]}" -gt 0 ] || cases=(read_only_folder disk_full garbage_while_running no_session_bus
                                    notifier_killed x_server_gone sigterm_during_write tray_host_restarted
                                    runtime_squatted runtime_too_deep settings_fifo settings_dev_zero
                                    settings_over_limit first_start_writes_once absurd_thresholds)
root="$PELLWICK_SESSION_DIR/faults"
mkdir -p "$root"
. "$(dirname "$0")/e2e_cases.sh"
mounts=()
cleanup_more() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null; done
  mounts=()
}

# A fresh settings folder for the case; the program reads $XDG_CONFIG_HOME/pellwick/defaults.json.
new_config() {
  export XDG_CONFIG_HOME="$root/$current/config"
  settings_dir="$XDG_CONFIG_HOME/pellwick"
  settings="$settings_dir/defaults.json"
  mkdir -p "$settings_dir"
}

# Settings the user had: the CPU threshold and one ignored program; every other key missing,
# so a start writes the whole set back.
seed_settings() {
  printf '{\n    "format": 1,\n    "values": {\n        "cpuThreshold": 55,\n        "ignoredIdentities": ["/usr/bin/keepme"]\n    }\n}\n' >"$settings"
}

start() {
  "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
}

alive_for() {  # alive_for SECONDS: the program is still running after that long
  local end=$((SECONDS + $1))
  while [ $SECONDS -lt "$end" ]; do
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null
}

stop() {  # ends the program with SIGTERM; sets `status`
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "did not end after SIGTERM"; kill -KILL "$pid"; fi
  wait "$pid"; status=$?
  pid=""
}

# A settings file as the program writes it: the whole object, keys and values, nothing cut.
complete_settings() {
  local f="$1"
  [ -s "$f" ] && [ "$(head -c 1 "$f")" = "{" ] && [ "$(tail -c 2 "$f" | tr -d '\n')" = "}" ] &&
    grep -q '"format": 1' "$f" && grep -q '"values"' "$f"
}

readonly_mount() {  # makes a folder read-only by a read-only bind mount over itself
  mount --bind "$1" "$1" 2>/dev/null || return 1
  mounts+=("$1")
  mount -o remount,ro,bind "$1" 2>/dev/null
}

notifications_shown() {  # everything dunst has shown or holds
  local total=0 n
  for what in displayed waiting history; do
    n=$(dunstctl count "$what" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

busy() {  # a process that uses a whole core until stopped
  sh -c 'while :; do :; done' &
  helpers+=($!)
}

busy_as() {  # busy_as PATH: the same, as another program (a copy of the shell at PATH)
  cp "$(readlink -f /bin/sh)" "$1"
  "$1" -c 'while :; do :; done' &
  helpers+=($!)
}

# The program's tray icon embedded in the tray host: a small viewable window of ours with
# tint2's window among its ancestors. Prints its id; fails after SECONDS.
embedded_icon() {
  local end=$((SECONDS + $1)) w p
  while :; do
    for w in $(xdotool search --classname pellwick 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
      [ "${WIDTH:-0}" -ge 16 ] && [ "${WIDTH:-0}" -le 48 ] && [ "${HEIGHT:-0}" -le 48 ] || continue
      xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
      p="$w"
      for _ in 1 2 3 4 5 6; do
        p="$(xwininfo -children -id "$p" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')"
        [ -n "$p" ] || break
        if xprop -id "$p" WM_CLASS 2>/dev/null | grep -q '"tint2"'; then echo "$w"; return 0; fi
      done
    done
    [ $SECONDS -lt "$end" ] || return 1
    sleep 0.2
  done
}

shot() {  # shot NAME: the whole screen into the test output, when there is one
  [ -n "${PELLWICK_TEST_OUTPUT:-}" ] || return 0
  mkdir -p "$PELLWICK_TEST_OUTPUT" && import -window root "$PELLWICK_TEST_OUTPUT/$1.png" 2>/dev/null
}

# told_once SHOWN SHOT: the settings that could not be saved were told once: one line on the
# error output, and one notification more than SHOWN (the count before the start) within a while.
told_once() {
  local lines shown=0
  for _ in $(seq 1 50); do [ "$(notifications_shown)" -gt "$1" ] && { shown=1; break; }; sleep 0.2; done
  [ "$shown" -eq 1 ] || fail "no notification that the settings could not be saved"
  lines=$(grep -c 'settings not saved' "$root/$current/program.log")
  [ "$lines" -eq 1 ] || { cat "$root/$current/program.log" >&2; fail "$lines lines on the error output about the settings not saved"; }
  shot "$2"
}

case_read_only_folder() {
  new_config; seed_settings
  cp "$settings" "$root/$current/before.json"
  if ! readonly_mount "$settings_dir"; then
    if [ "$(id -u)" -eq 0 ]; then echo "SKIP [$current]: cannot mount a read-only folder here" >&2; return; fi
    chmod 555 "$settings_dir"
  fi
  touch "$settings_dir/probe" 2>/dev/null && fail "the folder is not read-only"
  local shown; shown=$(notifications_shown)
  start
  alive_for 4 || { cat "$root/$current/program.log" >&2; fail "the program did not keep running"; }
  cmp -s "$settings" "$root/$current/before.json" || fail "the earlier settings file changed"
  told_once "$shown" read-only-notice
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  cmp -s "$settings" "$root/$current/before.json" || fail "the earlier settings file changed at exit"
  [ "$(ls -A "$settings_dir" | wc -l)" -eq 1 ] || fail "files left beside the settings: $(ls -A "$settings_dir")"
  cleanup_case; chmod 755 "$settings_dir" 2>/dev/null
  # The same start with the folder writable again writes every setting, keeping the user's.
  start; alive_for 3; stop
  grep -q '"samplingInterval"' "$settings" || fail "a writable folder did not get the full settings"
  grep -q '"cpuThreshold": 55' "$settings" || fail "the user's threshold was not kept"
  grep -q '/usr/bin/keepme' "$settings" || fail "the user's ignore list was not kept"
}

case_disk_full() {
  new_config
  if ! mount -t tmpfs -o size=64k,mode=700 pellwick-full "$settings_dir" 2>/dev/null; then
    echo "SKIP [$current]: cannot mount a small tmpfs here (needs root)" >&2; return
  fi
  mounts+=("$settings_dir")
  seed_settings
  cp "$settings" "$root/$current/before.json"
  # Fill the disk: one large file, then whatever small pieces still fit, until a one-byte
  # file cannot be written any more.
  dd if=/dev/zero of="$settings_dir/filler" bs=1k count=1024 2>/dev/null
  for i in $(seq 1 64); do head -c 512 /dev/zero >>"$settings_dir/filler" 2>/dev/null || break; done
  if (printf x >"$settings_dir/probe") 2>/dev/null && [ -s "$settings_dir/probe" ]; then
    fail "the disk is not full"
  fi
  rm -f "$settings_dir/probe"
  local shown; shown=$(notifications_shown)
  start
  alive_for 4 || { cat "$root/$current/program.log" >&2; fail "the program did not keep running"; }
  cmp -s "$settings" "$root/$current/before.json" || { diff "$root/$current/before.json" "$settings" >&2; ls -la "$settings_dir" >&2; fail "the earlier settings file was damaged"; }
  told_once "$shown" disk-full-notice
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  cmp -s "$settings" "$root/$current/before.json" || fail "the earlier settings file was damaged at exit"
  # The lock that keeps one copy per user is an empty file beside the settings.
  [ "$(ls -A "$settings_dir" | sort | tr '\n' ' ')" = "defaults.json filler pellwick.lock " ] ||
    fail "half-written files left on the full disk: $(ls -A "$settings_dir")"
  # Room again: the next start saves.
  rm -f "$settings_dir/filler"
  start; alive_for 3; stop
  grep -q '"samplingInterval"' "$settings" || fail "with room again the settings were not written"
}

case_garbage_while_running() {
  new_config; seed_settings
  start
  alive_for 3 || fail "the program did not start"
  printf '{"format": 1, "values": {"cpuThreshold": \x00\xff garbage' >"$root/$current/garbage"
  cp "$root/$current/garbage" "$settings"
  alive_for 3 || { cat "$root/$current/program.log" >&2; fail "the program ended after the file was replaced"; }
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  # The next start keeps the unreadable file aside, byte for byte, and runs on defaults.
  start
  alive_for 3 || { cat "$root/$current/program.log" >&2; fail "the program did not start over an unreadable file"; }
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  complete_settings "$settings" || fail "no complete settings file after the restart"
  if cmp -s "$settings_dir/defaults.json.unreadable-1" "$root/$current/garbage"; then
    note "the unreadable file was kept aside"
    grep -q '"cpuThreshold": 80' "$settings" || fail "the defaults were not used"
  else
    # The running program saved over the garbage before it ended: its own settings stand.
    grep -q '"cpuThreshold": 55' "$settings" || fail "the garbage was neither kept aside nor replaced"
    note "the running program wrote its settings over the garbage"
  fi
}

case_no_session_bus() {
  new_config; seed_settings
  DBUS_SESSION_BUS_ADDRESS="unix:path=$root/$current/no-bus" "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  alive_for 5 || { cat "$root/$current/program.log" >&2; fail "the program did not run without a bus"; }
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  [ "$(wc -l <"$root/$current/program.log")" -le 5 ] || { cat "$root/$current/program.log" >&2; fail "a flood of messages"; }
  grep -q '"samplingInterval"' "$settings" || fail "settings not written without a bus"
}

case_notifier_killed() {
  new_config
  # The lowest threshold, duration and interval the settings window offers.
  printf '{"format": 1, "values": {"cpuThreshold": 20, "requiredDuration": 30, "samplingInterval": 2}}\n' >"$settings"
  start
  alive_for 2 || fail "the program did not start"
  local before; before=$(notifications_shown)
  busy
  local shown=0
  for _ in $(seq 1 100); do [ "$(notifications_shown)" -gt "$before" ] && { shown=1; break; }; sleep 0.5; done
  [ "$shown" -eq 1 ] || fail "no notification for a busy process while the daemon ran"
  kill "${helpers[-1]}"
  # The daemon goes away; the next busy spell has nowhere to go.
  kill -TERM "$PELLWICK_SESSION_NOTIFIER_PID" 2>/dev/null
  busy
  alive_for 6 || { cat "$root/$current/program.log" >&2; fail "the program ended with the daemon gone"; }
  kill "${helpers[-1]}"
  # A daemon again: notifications arrive again.
  dunst >/dev/null 2>&1 &
  helpers+=($!)
  for _ in $(seq 1 50); do dunstctl count history >/dev/null 2>&1 && break; sleep 0.1; done
  # Another program this time: the shell was warned about within the minute, and a second
  # warning about one program within a minute is not shown.
  busy_as "$root/$current/other-busy"
  shown=0
  for _ in $(seq 1 100); do [ "$(notifications_shown)" -gt 0 ] && { shown=1; break; }; sleep 0.5; done
  [ "$shown" -eq 1 ] || fail "no notification after the daemon came back"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

case_x_server_gone() {
  new_config; seed_settings
  local displayfile="$root/$current/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  local xvfb=$!
  helpers+=("$xvfb")
  for _ in $(seq 1 100); do [ -s "$displayfile" ] && break; sleep 0.05; done
  local display=":$(tr -dc '0-9' <"$displayfile")"
  DISPLAY="$display" "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  alive_for 4 || { cat "$root/$current/program.log" >&2; fail "the program did not start on its display"; }
  kill -KILL "$xvfb"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then fail "still running after the X server went away"; return; fi
  wait "$pid"; status=$?; pid=""
  [ "$status" -eq 0 ] || { cat "$root/$current/program.log" >&2; fail "exit status $status after the X server went away"; }
  [ "$(wc -l <"$root/$current/program.log")" -eq 1 ] ||
    { cat "$root/$current/program.log" >&2; fail "expected one line when the display went away"; }
  grep -q 'X display went away' "$root/$current/program.log" || fail "the line does not say what happened"
  complete_settings "$settings" || fail "the settings are not saved"
  grep -q '"cpuThreshold": 55' "$settings" || fail "the user's settings were lost"
}

case_sigterm_during_write() {
  new_config
  local delays=(0.05 0.1 0.15 0.2 0.25 0.3 0.4 0.5 0.7 1.0)
  for d in "${delays[@]}"; do
    seed_settings
    start
    sleep "$d"
    stop
    # Before the signal handler is in place SIGTERM ends the program the default way.
    [ "$status" -eq 0 ] || [ "$status" -eq 143 ] || fail "exit status $status after SIGTERM at ${d}s"
    if ! cmp -s "$settings" <(seed_settings_to_stdout) && ! complete_settings "$settings"; then
      cp "$settings" "$root/$current/cut-at-$d.json"
      fail "the settings file was cut by SIGTERM at ${d}s"
    fi
    grep -q '"cpuThreshold": 55' "$settings" || fail "the user's threshold was lost at ${d}s"
  done
}
case_tray_host_restarted() {
  new_config; seed_settings
  start
  local icon
  icon="$(embedded_icon 15)" || { cat "$root/$current/program.log" >&2; fail "no tray icon was embedded"; return; }
  shot tray-before
  # The tray host goes away: the program keeps running without it.
  kill -TERM "$PELLWICK_SESSION_TRAY_PID" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$PELLWICK_SESSION_TRAY_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PELLWICK_SESSION_TRAY_PID" 2>/dev/null && fail "the tray host did not end"
  alive_for 3 || { cat "$root/$current/program.log" >&2; fail "the program ended with the tray host gone"; return; }
  embedded_icon 0 >/dev/null && fail "an icon is still embedded in a tray that is gone"
  shot tray-gone
  # A tray host again: the icon comes back into it.
  tint2 >/dev/null 2>&1 &
  helpers+=($!)
  icon="$(embedded_icon 20)" || { shot tray-not-back; fail "the icon did not come back into the restarted tray host"; }
  shot tray-back
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# The settings file holds the defaults within SECONDS (a start over nothing usable).
defaults_written() {
  local end=$((SECONDS + $1))
  while [ $SECONDS -lt "$end" ]; do
    complete_settings "$settings" 2>/dev/null && grep -q '"cpuThreshold": 80' "$settings" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# Without XDG_RUNTIME_DIR the second-start socket falls back to /tmp/pellwick-<uid>, a name
# anyone can take first. Here another user has: the program still starts, without the
# socket, and says so in one line. It runs as a user id of its own for the case, so that
# the folder taken is none another copy of the program uses.
case_runtime_squatted() {
  if [ "$(id -u)" -ne 0 ]; then echo "SKIP [$current]: acting as two other users needs root" >&2; return; fi
  local user=42424 squatter=65534
  local squat="/tmp/pellwick-$user" home
  home="$(mktemp -d /tmp/pellwick-user.XXXXXX)"
  chown "$user:$user" "$home"
  rm -rf "$squat"
  mkdir -m 755 "$squat" && chown "$squatter:$squatter" "$squat"
  local log="$root/$current/program.log"
  env -u XDG_RUNTIME_DIR -u TMPDIR HOME="$home" XDG_CONFIG_HOME="$home/config" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
    setpriv --reuid "$user" --regid "$user" --clear-groups "$program" >"$log" 2>&1 &
  pid=$!
  if alive_for 5; then
    [ -s "$home/config/pellwick/defaults.json" ] || fail "the program wrote no settings"
    [ "$(grep -c 'pellwick: ' "$log")" -eq 1 ] && grep -q 'starting without' "$log" ||
      { cat "$log" >&2; fail "expected one line saying it starts without the socket"; }
    [ "$(stat -c %u "$squat")" -eq "$squatter" ] && [ -z "$(ls -A "$squat")" ] ||
      fail "the other user's folder was changed: $(ls -lA "$squat")"
    stop
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  else
    cat "$log" >&2; fail "the program did not keep running beside another user's folder"
  fi
  rm -rf "$home" "$squat"
}

# A runtime folder so deep that the socket's path does not fit a socket address: the first
# start runs without the socket; a second start finds the first holding the lock.
case_runtime_too_deep() {
  new_config; seed_settings
  local deep
  deep="$root/$current/runtime-$(printf 'd%.0s' $(seq 1 110))"
  mkdir -p "$deep" && chmod 700 "$deep"
  XDG_RUNTIME_DIR="$deep" "$program" >"$root/$current/program.log" 2>&1 &
  pid=$!
  alive_for 4 || { cat "$root/$current/program.log" >&2; fail "the program did not keep running"; return; }
  grep -q 'longer than' "$root/$current/program.log" || { cat "$root/$current/program.log" >&2; fail "no line saying why"; }
  local second
  XDG_RUNTIME_DIR="$deep" timeout 20 "$program" >"$root/$current/second.log" 2>&1; second=$?
  [ "$second" -eq 1 ] || fail "a second start beside the first ended with status $second"
  kill -0 "$pid" 2>/dev/null || fail "the first start ended"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# A named pipe at the settings path: the start neither waits for a writer nor ignores
# SIGTERM; the pipe is set aside as it is and the defaults are used.
case_settings_fifo() {
  new_config
  mkfifo "$settings"
  start
  defaults_written 5 || { cat "$root/$current/program.log" >&2; fail "no settings with the defaults within five seconds"; }
  embedded_icon 10 >/dev/null || true  # up, for the screenshot
  shot settings-fifo-running
  [ -p "$settings.unreadable-1" ] || fail "the named pipe was not kept aside as it was: $(ls -lA "$settings_dir")"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# A link to /dev/zero at the settings path: nothing is read from it, the link is set aside,
# the device is left alone and the program stays small.
case_settings_dev_zero() {
  new_config
  ln -s /dev/zero "$settings"
  start
  defaults_written 5 || fail "no settings with the defaults within five seconds"
  local rss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  [ "${rss:-0}" -lt 400000 ] || fail "the program holds ${rss} kB"
  [ "$(readlink "$settings.unreadable-1")" = /dev/zero ] || fail "the link was not kept aside: $(ls -lA "$settings_dir")"
  [ -c /dev/zero ] || fail "/dev/zero is no longer the device"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# A valid settings file over the size limit (one long text): set aside byte for byte, and
# the program starts on the defaults.
case_settings_over_limit() {
  new_config
  { printf '{"format": 1, "values": {"cpuThreshold": 55, "note": "'; head -c 17000000 /dev/zero | tr '\0' a; printf '"}}\n'; } >"$settings"
  local sum
  sum=$(md5sum <"$settings")
  start
  defaults_written 10 || { cat "$root/$current/program.log" >&2; fail "no settings with the defaults within ten seconds"; }
  [ "$(md5sum <"$settings.unreadable-1" 2>/dev/null)" = "$sum" ] || fail "the large file was not kept aside byte for byte"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
  rm -f "$settings.unreadable-1"
}

# A first start over a settings file of a megabyte with most keys missing: every store
# fills in its defaults, and the file is written once for all of them.
case_first_start_writes_once() {
  if ! command -v strace >/dev/null; then echo "SKIP [$current]: strace is not installed" >&2; return; fi
  new_config
  { printf '{"format": 1, "values": {"cpuThreshold": 55, "note": "'; head -c 1000000 /dev/zero | tr '\0' a; printf '"}}\n'; } >"$settings"
  local renames="$root/$current/renames" tracer
  # A sanitized build's leak check does not work under ptrace and would fail the exit.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -s 4096 -e trace=rename,renameat,renameat2 -o "$renames" "$program" >"$root/$current/program.log" 2>&1 &
  tracer=$!
  for _ in $(seq 1 50); do pid=$(ps -o pid= --ppid "$tracer" | tr -d ' '); [ -n "$pid" ] && break; sleep 0.1; done
  [ -n "$pid" ] || { fail "the program did not start under strace"; kill "$tracer"; return; }
  alive_for 6 || { cat "$root/$current/program.log" >&2; fail "the program did not keep running"; }
  local writes
  writes=$(grep -cF "\"$settings\")" "$renames")
  note "$writes write(s) of the settings file in the first six seconds"
  [ "$writes" -eq 1 ] || fail "the start wrote the settings file $writes times"
  grep -q '"samplingInterval"' "$settings" && grep -q '"cpuThreshold": 55' "$settings" || fail "the settings are not all written"
  # strace ends with the status of the program it runs.
  kill -TERM "$pid" 2>/dev/null
  pid=""
  wait "$tracer"; status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# Thresholds and durations of zero and below edited into the file: every process on the
# machine is above them at once. A few warnings at most. The Notify calls are counted on the
# bus, for a flooded daemon stops answering questions about its count.
case_absurd_thresholds() {
  new_config
  printf '{"format": 1, "values": {"cpuThreshold": 0, "requiredDuration": -1, "samplingInterval": 1, "recentUseProtection": -1}}\n' >"$settings"
  local calls="$root/$current/notify-calls" shown
  dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" >"$calls" 2>/dev/null &
  helpers+=($!)
  # It watches once it has become a monitor: the bus then takes its name away.
  for _ in $(seq 1 50); do grep -q 'member=NameLost' "$calls" 2>/dev/null && break; sleep 0.1; done
  start
  busy
  alive_for 12 || { cat "$root/$current/program.log" >&2; fail "the program did not keep running"; }
  shown=$(grep -c 'member=Notify' "$calls")
  note "$shown notification(s) in twelve seconds"
  [ "$shown" -le 3 ] || fail "$shown notifications in twelve seconds"
  grep -q '"cpuThreshold": 20' "$settings" && grep -q '"requiredDuration": 30' "$settings" &&
    grep -q '"samplingInterval": 2' "$settings" || fail "the stored values were not brought into range"
  stop
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

seed_settings_to_stdout() {
  printf '{\n    "format": 1,\n    "values": {\n        "cpuThreshold": 55,\n        "ignoredIdentities": ["/usr/bin/keepme"]\n    }\n}\n'
}

run_cases faults "${cases[@]}"

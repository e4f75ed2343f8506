#!/usr/bin/env bash
# Starts the program in the desktop session, checks that it stays up, that a second start
# hands over to it and exits 0, and that SIGTERM ends it cleanly with status 0 and with
# the companion's counters written.
# Usage (inside scripts/desktop-session.sh): smoke_test.sh <path to pellwick>
set -u
program="$1"
. "$(dirname "$0")/e2e_common.sh"

# Copies of the program in this session: its file, run with this session's private runtime
# folder. Copies elsewhere on the machine (other sessions, other users) are none of ours.
executable="$(readlink -f "$program")"
ours() {
  local d n=0
  for d in /proc/[0-9]*; do
    [ "$(readlink "$d/exe" 2>/dev/null)" = "$executable" ] || continue
    tr '\0' '\n' <"$d/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" && n=$((n + 1))
  done
  echo "$n"
}

"$program" >"$PELLWICK_SESSION_DIR/first.log" 2>&1 &
pid=$!
# Up once it listens for later starts and its tray icon is there.
up=0
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  if [ -S "$XDG_RUNTIME_DIR/pellwick.sock" ] && [ -n "$(xdotool search --classname pellwick 2>/dev/null)" ]; then up=1; break; fi
  sleep 0.1
done
[ "$up" -eq 1 ] && kill -0 "$pid" 2>/dev/null || { cat "$PELLWICK_SESSION_DIR/first.log" >&2; fail "the program did not come up and stay up"; }

timeout 20 "$program" >"$PELLWICK_SESSION_DIR/second.log" 2>&1
second=$?
[ "$second" -eq 0 ] || { cat "$PELLWICK_SESSION_DIR/second.log" >&2; fail "a second start exited with $second"; }
kill -0 "$pid" 2>/dev/null || fail "the first copy ended when the second started"
count=$(ours)
[ "$count" -eq 1 ] || fail "expected one copy in this session, found $count"

# Time together accrues tick by tick and waits for its minute before reaching the disk: let a
# few ticks pass (there is nothing to wait on here, only time to let go by).
sleep 6
kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after SIGTERM"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { cat "$PELLWICK_SESSION_DIR/first.log" >&2; fail "exit status after SIGTERM was $status"; }

# The time together of the last ticks waits for its minute; SIGTERM must still write it.
defaults="$XDG_CONFIG_HOME/pellwick/defaults.json"
gifts=$(tr -d ' \n' <"$defaults" | grep -o '"vessaGifts_v1":{"data":"[^"]*"' | sed 's/.*"data":"//; s/"$//' | base64 -d 2>/dev/null)
printf '%s' "$gifts" | grep -Eq '"sessionSeconds":[1-9]' || fail "the counters of the last ticks were lost at SIGTERM: $gifts"

# Without any display it says so in one line and exits non-zero.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "started without a display"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line without a display, got: $out"
echo "smoke: ok"

#!/usr/bin/env bash
# Runs a command inside a real X session on a headless machine: Xvfb, openbox, xcompmgr,
# tint2 (tray host) and dunst (notification daemon) under a private D-Bus session bus.
# Everything it starts is stopped again, the Xvfb last; the command's exit status is returned.
#
#   scripts/desktop-session.sh [--screen WIDTHxHEIGHT] [--no-compositor] <command> [args...]
#
# The screen is 1440x900 unless --screen asks for another size (1024x600 for a small laptop).
# --no-compositor leaves xcompmgr out: translucent windows then show their pixels as they are,
# as on a desktop without compositing.
# Inside the command: DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
# HOME (private temporary folders) are set; PELLWICK_SESSION_DIR names the session's folder,
# PELLWICK_SESSION_TRAY_PID and PELLWICK_SESSION_NOTIFIER_PID the tray host's and the
# notification daemon's process ids (a test may stop them; stopping them again is harmless).
set -u

usage() {
  echo "usage: $0 [--screen WIDTHxHEIGHT] [--no-compositor] <command> [args...]" >&2
  exit 64
}
[ "$#" -eq 0 ] && usage

if [ "${1:-}" = "--inner" ]; then
  shift
  pids=()
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  if [ "${PELLWICK_SESSION_COMPOSITOR:-1}" = 1 ]; then
    xcompmgr >/dev/null 2>&1 & pids+=($!)
  fi
  tint2 >/dev/null 2>&1 & pids+=($!)
  export PELLWICK_SESSION_TRAY_PID=$!
  dunst >/dev/null 2>&1 & pids+=($!)
  export PELLWICK_SESSION_NOTIFIER_PID=$!
  # Each is up once it shows: the window manager's check window, the compositor's and the
  # panel's windows, the strip the panel reserves, the daemon's name on the bus. Ten seconds
  # in all at most; a test that needs one of them finds out itself.
  height="$(xwininfo -root | awk '/Height:/ { print $2 }')"
  conditions=(
    "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
    "[ \"\${PELLWICK_SESSION_COMPOSITOR:-1}\" != 1 ] || xwininfo -root -tree | grep -q '\"xcompmgr\"'"
    "xwininfo -root -tree | grep -q '\"tint2\"'"
    "xprop -root _NET_WORKAREA | grep -q '=' && ! xprop -root _NET_WORKAREA | grep -q ', $height\$'"
    "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean true'"
  )
  deadline=$((SECONDS + 10))
  for condition in "${conditions[@]}"; do
    until bash -c "$condition" >/dev/null 2>&1 || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.05; done
  done
  # No key repeats: on a loaded machine a test's key press and its release may come far
  # enough apart for the server to repeat the key, and a second Return or Escape acts twice.
  xset r off 2>/dev/null
  "$@"
  status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  exit "$status"
fi

screen=1440x900
export PELLWICK_SESSION_COMPOSITOR=1
while :; do
  case "${1:-}" in
    --screen)
      [[ "${2:-}" =~ ^[0-9]{3,5}x[0-9]{3,5}$ ]] || usage
      screen="$2"
      shift 2
      ;;
    --no-compositor)
      PELLWICK_SESSION_COMPOSITOR=0
      shift
      ;;
    *) break ;;
  esac
done
[ "$#" -eq 0 ] && usage

session_dir="$(mktemp -d /tmp/pellwick-session.XXXXXX)"
chmod 700 "$session_dir"
mkdir -m 700 "$session_dir/runtime" "$session_dir/config" "$session_dir/home"

# Xvfb picks a free display number itself and writes it once it accepts connections, so
# that sessions started at the same time (parallel tests) never race for one number.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$session_dir/display" >"$session_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$session_dir"
}
trap cleanup EXIT

display=""
for _ in $(seq 1 200); do
  if [ -s "$session_dir/display" ]; then display=":$(tr -dc '0-9' <"$session_dir/display")"; break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
ready=0
if [ -n "$display" ] && [ "$display" != ":" ]; then
  for _ in $(seq 1 100); do
    if xdpyinfo -display "$display" >/dev/null 2>&1; then ready=1; break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
fi
if [ "$ready" -ne 1 ]; then
  echo "desktop-session: Xvfb did not come up${display:+ on $display}" >&2
  cat "$session_dir/xvfb.log" >&2
  exit 70
fi

export DISPLAY="$display"
export XDG_RUNTIME_DIR="$session_dir/runtime"
export XDG_CONFIG_HOME="$session_dir/config"
# A home of its own too: nothing the session's programs keep (caches, data) is shared with
# another session or with the user's own.
export HOME="$session_dir/home"
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export PELLWICK_SESSION_DIR="$session_dir"
# Tests inside the session may not skip for a missing X server, bus or daemon.
export PELLWICK_REQUIRE_DESKTOP=1
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
dbus-run-session -- "$0" --inner "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
exit $?

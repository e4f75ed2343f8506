#!/usr/bin/env bash
# Runs a command inside a real X session on a headless machine: Xvfb, openbox, xcompmgr,
# tint2 (tray host) and dunst (notification daemon) under a private D-Bus session bus.
# Everything it starts is stopped again, the Xvfb last; the command's exit status is returned.
#
#   scripts/desktop-session.sh <command> [args...]
#
# Inside the command: DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and XDG_CONFIG_HOME
# (both private temporary folders) are set; PELLWICK_SESSION_DIR names the session's folder.
set -u

if [ "$#" -eq 0 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 64
fi

if [ "${1:-}" = "--inner" ]; then
  shift
  pids=()
  openbox --sm-disable >/dev/null 2>&1 & pids+=($!)
  xcompmgr >/dev/null 2>&1 & pids+=($!)
  tint2 >/dev/null 2>&1 & pids+=($!)
  dunst >/dev/null 2>&1 & pids+=($!)
  sleep 1
  "$@"
  status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  exit "$status"
fi

session_dir="$(mktemp -d /tmp/pellwick-session.XXXXXX)"
chmod 700 "$session_dir"
mkdir -m 700 "$session_dir/runtime" "$session_dir/config"

# A free display number: the first without a lock file.
display=""
for n in $(seq 90 189); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
if [ -z "$display" ]; then
  echo "desktop-session: no free display number" >&2
  exit 70
fi

Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$session_dir"
}
trap cleanup EXIT

ready=0
for _ in $(seq 1 100); do
  if xdpyinfo -display "$display" >/dev/null 2>&1; then ready=1; break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ "$ready" -ne 1 ]; then
  echo "desktop-session: Xvfb did not come up on $display" >&2
  cat "$session_dir/xvfb.log" >&2
  exit 70
fi

export DISPLAY="$display"
export XDG_RUNTIME_DIR="$session_dir/runtime"
export XDG_CONFIG_HOME="$session_dir/config"
export PELLWICK_SESSION_DIR="$session_dir"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
dbus-run-session -- "$0" --inner "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
exit $?

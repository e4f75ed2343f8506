# Sourced by the end-to-end scripts that act on the program's controls by their accessible
# names (pellwick_a11y_probe). They set: probe (the probe's path) and app (the program's pid);
# own_user_under_root sets as (the command prefix the program runs under, empty for the
# current user).

# own_user_under_root: the monitor never quits processes of root, so under root the program
# and the test's children run as an ordinary user (uid 65534) with folders and a session bus
# of their own (the session's bus takes no other user). Sets as, work_dir (a folder the
# program's user may run from), and under root user_dir and bus_pid, which the caller removes
# and stops at its end; calls the caller's fail when no bus starts.
own_user_under_root() {
  as=()
  if [ "$(id -u)" -ne 0 ]; then
    work_dir="$PELLWICK_SESSION_DIR"
    return 0
  fi
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  user_dir="$(mktemp -d /tmp/pellwick-user.XXXXXX)"
  mkdir -p "$user_dir/runtime" "$user_dir/config"
  chown -R 65534:65534 "$user_dir"
  chmod 700 "$user_dir" "$user_dir/runtime"
  export XDG_RUNTIME_DIR="$user_dir/runtime" XDG_CONFIG_HOME="$user_dir/config" HOME="$user_dir"
  read -r bus_address bus_pid < <("${as[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1 | tr '\n' ' ')
  [ -n "${bus_pid:-}" ] || fail "no session bus for the program's user"
  export DBUS_SESSION_BUS_ADDRESS="$bus_address"
  work_dir="$user_dir"
}

# control NAME [SECONDS]: the box "X Y W H" of the program's control of that name, scrolled
# into view when its list holds it out of sight; fails when none shows within the wait.
control() {
  local box status i
  for i in $(seq 1 30); do
    box=$("${as[@]}" "$probe" "$app" "$1" "${2:-15}")
    status=$?
    if [ "$status" -eq 0 ]; then echo "$box"; return 0; fi
    [ "$status" -eq 3 ] || return 1
    # Out of sight in its list: a turn of the wheel over the list, towards it.
    read -r _ y _ h cx cy cw ch <<<"$box"
    local button=5
    [ $((y + h / 2)) -lt "$cy" ] && button=4
    xdotool mousemove --sync $((cx + cw / 2)) $((cy + ch / 2)) click "$button"
  done
  return 1
}

click_on() {  # click_on "X Y W H": a click at the box's centre
  local x y w h
  read -r x y w h <<<"$1"
  xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 1
}

# stop_button_of STOP PAUSE RESUME: the box of the stop button named STOP (the row of a
# child of the test's own), with monitoring paused by the button named PAUSE so that the rows
# hold still. On a busy machine the child may drop out of the list at the very tick before
# the pause: then monitoring goes on (the button named RESUME) until its row is back, and is
# paused again. Fails when the row never holds.
stop_button_of() {
  local stop pause resume
  for _ in 1 2 3 4 5; do
    control "$1" 30 >/dev/null || return 1
    pause=$(control "$2") || return 1
    click_on "$pause"
    resume=$(control "$3") || return 1
    stop=$(control "$1" 3) && { echo "$stop"; return 0; }
    click_on "$resume"
    control "$2" >/dev/null || return 1
  done
  return 1
}

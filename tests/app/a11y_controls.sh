# Sourced by the end-to-end scripts that act on the program's controls by their accessible
# names (pellwick_a11y_probe). They set: probe (the probe's path), app (the program's pid) and
# as (the command prefix the program runs under, empty for the current user).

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

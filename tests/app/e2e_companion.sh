# What the end-to-end scripts about her floating window share, sourced after e2e_common.sh:
# starting the program until her window is placed and drawn, stopping it, her window's
# geometry, a screen pixel, and which window the X server gives the pointer.
# Expects $program; sets $pid and $win.

geometry() { eval "$(xdotool getwindowgeometry --shell "$win")"; }
pixel() {  # pixel X Y of the whole screen as rrggbb
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | sed -E 's/.*#([0-9A-Fa-f]{6}).*/\1/' | tr 'A-F' 'a-f'
}
start() {
  "$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 1 100); do
    for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
      xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"Pellwick.pet"' && win="$w"
    done
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { cat "$PELLWICK_SESSION_DIR/pellwick.log" >&2; fail "no companion window"; }
  # Placed (her window holds still) and drawn (her middle is no longer the desktop).
  local last="" now drawn=""
  for _ in $(seq 1 50); do
    now="$(xdotool getwindowgeometry "$win" 2>/dev/null)"
    [ -n "$now" ] && [ "$now" = "$last" ] && break
    last="$now"
    sleep 0.1
  done
  for _ in $(seq 1 50); do
    geometry
    [ "$(pixel $((X + WIDTH / 2)) $((Y + 110)))" != "$(pixel $((X + WIDTH + 30)) $((Y + 1)))" ] && { drawn=1; break; }
    sleep 0.1
  done
  [ -n "$drawn" ] || fail "she was not drawn"
}
stop() { kill -TERM "$pid"; wait "$pid" 2>/dev/null; pid=""; }
pointer_window() {  # the window the X server gives the pointer at $1 $2
  xdotool mousemove "$1" "$2"; sleep 0.3
  eval "$(xdotool getmouselocation --shell)"; echo "$WINDOW"
}
is_hers() {  # whether window $1 is hers or the frame the window manager put around her
  [ "$1" = "$win" ] && return 0
  xwininfo -id "$1" -children 2>/dev/null | grep -qi "^ *$(printf '0x%x' "$win") "
}

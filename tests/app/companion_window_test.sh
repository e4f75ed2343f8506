#!/usr/bin/env bash
# The floating companion in a real X session: she appears at the default place with the
# desktop showing around her (with and without a compositor), floats above, on every desktop
# and outside the taskbar and pager, takes the pointer only where she draws (a click on her
# opens the CPU panel, the corners of her window belong to the window below), a drag moves her
# and is remembered across a restart, and she cannot be hidden once no tray can bring her back.
# Usage (inside scripts/desktop-session.sh): companion_window_test.sh <path to pellwick> [shots folder]
set -u
program="$1"
shots="${2:-$PELLWICK_SESSION_DIR/shots}"
mkdir -p "$shots"
. "$(dirname "$0")/e2e_common.sh"
. "$(dirname "$0")/e2e_companion.sh"
background="3a7bd5"
xsetroot -solid "#$background"
# The panel reserves its strip of the screen a moment after it starts.
for _ in $(seq 1 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -qv ', 900$' && xprop -root _NET_WORKAREA | grep -q '=' && break
  sleep 0.1
done

role_shown() {  # whether one of the program's shown windows has the role $1
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "\"$1\"" && return 0
  done
  return 1
}
wait_for() {  # wait_for <command...>: up to five seconds
  for _ in $(seq 1 50); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Her empty corners belong to the window below; her body is hers and a click on it opens the
# CPU panel beside her (a second click closes it).
takes_pointer_only_on_her() {
  geometry
  for p in "$((X + 2)) $((Y + 2))" "$((X + WIDTH - 3)) $((Y + 2))" "$((X + 2)) $((Y + HEIGHT - 3))" \
           "$((X + WIDTH - 3)) $((Y + HEIGHT - 3))"; do
    got=$(pointer_window $p)
    is_hers "$got" && fail "$1: the empty corner at $p takes the pointer"
  done
  got=$(pointer_window $((X + 90)) $((Y + 120)))
  is_hers "$got" || fail "$1: the pointer on her at $((X + 90)),$((Y + 120)) is not hers (window $got)"
  xdotool click 1
  wait_for role_shown Pellwick.dashboard || fail "$1: a click on her did not open the CPU panel"
  sleep 0.5
  import -window root "$shots/companion-panel-$2.png"
  # With the pointer on her the badge is up: none of her pixels is the black of a pixel the
  # window keeps but never drew.
  black=$(convert "$shots/companion-panel-$2.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" txt:- | grep -c '#000000')
  [ "$black" -eq 0 ] || fail "$1: $black black pixels in her window"
  xdotool mousemove $((X + 90)) $((Y + 120)); sleep 0.2
  xdotool click 1
  wait_for eval '! role_shown Pellwick.dashboard' || fail "$1: a second click did not close the CPU panel"
}
corners_clear() {  # the four corners just inside the window show the desktop
  geometry
  # The desktop as drawn now (a compositor without a root picture paints its own grey), read
  # to her right where no other window of the program opens.
  background=$(pixel $((X + WIDTH + 30)) $((Y + 1)))
  for p in "$((X + 1)) $((Y + 1))" "$((X + WIDTH - 2)) $((Y + 1))" "$((X + 1)) $((Y + HEIGHT - 2))" "$((X + WIDTH - 2)) $((Y + HEIGHT - 2))"; do
    got=$(pixel $p)
    [ "$got" = "$background" ] || fail "$1: pixel at $p is #$got, not the desktop"
  done
}

start
geometry
# The default place: 260 from the right and 86 above the bottom of the work area (the screen
# less the panel), at scale 1.
read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed -E 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/')
ex=$((wx + ww - 180 - 260)); ey=$((wy + wh - 86 - 236))
[ "$X" -eq "$ex" ] && [ "$Y" -eq "$ey" ] && [ "$WIDTH" -eq 180 ] && [ "$HEIGHT" -eq 236 ] \
  || fail "default place: $X,$Y ${WIDTH}x$HEIGHT (expected $ex,$ey 180x236 in the work area $wx,$wy ${ww}x$wh)"
props=$(xprop -id "$win")
echo "$props" | grep -q "_NET_WM_STATE_SKIP_TASKBAR" || fail "not skip-taskbar: $props"
echo "$props" | grep -q "_NET_WM_STATE_SKIP_PAGER" || fail "not skip-pager"
echo "$props" | grep -q "_NET_WM_STATE_ABOVE" || fail "not above"
echo "$props" | grep -qE "_NET_WM_DESKTOP\(CARDINAL\) = 4294967295" || fail "not on every desktop"
import -window root "$shots/companion-compositor.png"
corners_clear "with a compositor"
# Her own pixels are drawn: somewhere in the middle of the picture the desktop colour is gone.
[ "$(pixel $((X + WIDTH / 2)) $((Y + 110)))" != "$background" ] || fail "no companion drawn"
takes_pointer_only_on_her "with a compositor" compositor

# Without a compositor the window is cut to her shape.
# (the compositor of this session only: the one whose DISPLAY is ours)
for d in /proc/[0-9]*; do
  [ "$(cat "$d/comm" 2>/dev/null)" = "xcompmgr" ] || continue
  tr '\0' '\n' <"$d/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && kill "${d#/proc/}"
done
# The window learns of the compositor's end and cuts its shape a moment later; on a loaded
# machine that moment varies, so wait until the corners read clear (a few seconds at most).
for _ in $(seq 1 20); do
  sleep 0.5
  (pid=; corners_clear "without a compositor") >/dev/null 2>&1 && break
done
import -window root "$shots/companion-no-compositor.png"
corners_clear "without a compositor"
takes_pointer_only_on_her "without a compositor" no-compositor

# A drag through her picture moves her and writes the anchors.
import -window root "$shots/companion-before-drag.png"
# (the press lands on her skirt: without a compositor the window is only where she is drawn)
xdotool mousemove --sync $((X + 90)) $((Y + 120)) mousedown 1
# (the drag's own pace: a hand moves in steps)
for i in $(seq 1 10); do xdotool mousemove --sync $((X + 90 - i * 30)) $((Y + 120 - i * 20)); sleep 0.05; done
xdotool mouseup 1
dx=$((ex - 300)); dy=$((ey - 200))
for _ in $(seq 1 50); do geometry; [ "$X" -eq "$dx" ] && [ "$Y" -eq "$dy" ] && break; sleep 0.1; done
[ "$X" -eq "$dx" ] && [ "$Y" -eq "$dy" ] || fail "after the drag: $X,$Y (expected $dx,$dy)"
import -window root "$shots/companion-dragged.png"
stop
file="$XDG_CONFIG_HOME/pellwick/defaults.json"
grep -q '"floatingPetAnchorX_v3"' "$file" || fail "no anchor saved: $(cat "$file")"

start
geometry
[ "$X" -eq "$dx" ] && [ "$Y" -eq "$dy" ] || fail "after a restart: $X,$Y (expected $dx,$dy)"

# Her menu from the keyboard: Up twice from the end picks the item above the separator and
# "Quit", which is "Hide" while it is offered.
menu_pick_above_quit() {
  xdotool mousemove $((X + 90)) $((Y + 120)); sleep 0.3
  xdotool click 3; sleep 0.8
  xdotool key Up; sleep 0.1; xdotool key Up; sleep 0.1; xdotool key Return; sleep 1
}
# While the tray holds the icon she may be hidden; when the tray host goes away she comes back.
wait_for eval 'xdotool search --classname tint2 >/dev/null' || fail "no tray host"
menu_pick_above_quit
wait_for eval '! role_shown Pellwick.pet' || fail "hiding her with the tray there did nothing"
kill "$PELLWICK_SESSION_TRAY_PID"
wait_for role_shown Pellwick.pet || fail "the tray went away while she was hidden, and she stayed hidden"
# Without a tray she is not offered to hide: the same keys land elsewhere and she stays.
sleep 1
geometry
menu_pick_above_quit
role_shown Pellwick.pet || fail "she was hidden with no tray to bring her back"
import -window root "$shots/companion-no-tray.png"
stop
echo "companion window: ok"

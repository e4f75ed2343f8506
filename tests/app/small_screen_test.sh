#!/usr/bin/env bash
# Every window of the program on a small screen (scripts/desktop-session.sh --screen 1024x600,
# about 570 pixels above tint2's panel): the welcome window, her window, the CPU panel beside
# her, the tray's CPU panel, the settings window and a companion's detail sheet. Each frame,
# the window manager's title bar and border included, lies inside _NET_WORKAREA with its top
# edge on the screen; the welcome window does not lie under her; windows of a size of their
# own tell the window manager they cannot be resized or maximised. After a quit confirmation
# is cancelled the tray's panel still closes on Escape. Controls are found by their accessible
# names (pellwick_a11y_probe). Screenshots, and crops of each title bar, go to the output folder.
# Usage: small_screen_test.sh <path to pellwick> <path to pellwick_a11y_probe> <output folder> <language: ko|en>
set -u
program="$1"
probe="$2"
out="$3"
language="$4"
mkdir -p "$out"
. "$(dirname "$0")/e2e_common.sh"
e2e_label="$language" e2e_out="$out" e2e_log="$PELLWICK_SESSION_DIR/pellwick.log"
# The busy child's name is this session's own: another test's child may be listed beside it.
busy_name="busy-${PELLWICK_SESSION_DIR##*.}"
if [ "$language" = ko ]; then
  pause_name="감시 일시 정지"; resume_name="감시 시작"; stop_name="종료 요청 · $busy_name"
  companions_name="캐릭터"; premium_name="브리사"; close_name="닫기"; cancel_name="취소"
else
  pause_name="Pause monitoring"; resume_name="Start monitoring"; stop_name="Request quit · $busy_name"
  companions_name="Companions"; premium_name="Brisa"; close_name="Close"; cancel_name="Cancel"
fi

# Under root the program and the busy child run as an ordinary user (a11y_controls.sh).
. "$(dirname "$0")/a11y_controls.sh"
own_user_under_root
mkdir -p "$XDG_CONFIG_HOME/pellwick"
cat >"$XDG_CONFIG_HOME/pellwick/defaults.json" <<JSON
{"format": 1, "values": {"interfaceLanguage_v1": "$language", "showFloatingPetAtLaunch": true, "hasShownPurchaseOnboarding_v1": false, "samplingInterval": 1}}
JSON
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$user_dir"
xsetroot -solid '#3a7bd5' 2>/dev/null

# The panel reserves its strip a moment after it starts.
workarea=""
for _ in $(seq 1 50); do
  workarea=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/p')
  [ -n "$workarea" ] && [ "$(echo "$workarea" | cut -d' ' -f4)" -lt 600 ] && break
  sleep 0.1
done
read -r ax ay aw ah <<<"$workarea"
[ -n "${ah:-}" ] && [ "$ah" -lt 600 ] || fail "no panel reserved a strip: work area '$workarea'"
echo "work area: $ax,$ay ${aw}x$ah"

# A busy child with a name of its own.
cp /usr/bin/yes "$work_dir/$busy_name"
chmod 755 "$work_dir/$busy_name"
"${as[@]}" "$work_dir/$busy_name" >/dev/null &
busy=$!
"${as[@]}" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
app=$!

# frame WINDOW: the outer frame "x y w h" (the client less the window manager's extents).
frame() {
  local X Y WIDTH HEIGHT l=0 r=0 t=0 b=0 info
  # xwininfo's absolute corner is the client's own (xdotool's counts a reparented window's
  # decoration in).
  info=$(xwininfo -id "$1" 2>/dev/null)
  X=$(echo "$info" | sed -nE 's/.*Absolute upper-left X: +(-?[0-9]+).*/\1/p')
  Y=$(echo "$info" | sed -nE 's/.*Absolute upper-left Y: +(-?[0-9]+).*/\1/p')
  WIDTH=$(echo "$info" | sed -nE 's/.*Width: +([0-9]+).*/\1/p')
  HEIGHT=$(echo "$info" | sed -nE 's/.*Height: +([0-9]+).*/\1/p')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
                      sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/p')
  echo "$((X - ${l:-0})) $((Y - ${t:-0})) $((WIDTH + ${l:-0} + ${r:-0})) $((HEIGHT + ${t:-0} + ${b:-0}))"
}
# inside NAME WINDOW: its frame lies in the work area, once the window manager has framed it
# and the program has fitted it to the frame (a few seconds at most on a busy machine).
inside() {
  local fx fy fw fh
  for _ in $(seq 1 50); do
    read -r fx fy fw fh < <(frame "$2")
    [ "$fx" -ge "$ax" ] && [ "$fy" -ge "$ay" ] && [ $((fx + fw)) -le $((ax + aw)) ] && [ $((fy + fh)) -le $((ay + ah)) ] &&
      { echo "$1: frame $fx,$fy ${fw}x$fh"; return 0; }
    sleep 0.1
  done
  fail "$1: frame $fx,$fy ${fw}x$fh is not inside the work area $ax,$ay ${aw}x$ah"
}
# no_maximise WINDOW NAME: the window says it cannot be resized or maximised (equal minimum
# and maximum sizes; Motif hints whose functions and decorations hold neither resizing nor
# maximising), and the window manager offers neither. The title bar's crop goes to the output
# folder.
no_maximise() {
  local actions hints motif flags functions decorations
  actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
  echo "$actions" | grep -q "_NET_WM_ACTION_CLOSE" || fail "$2: no allowed actions read: $actions"
  echo "$actions" | grep -Eq "MAXIMIZE|_NET_WM_ACTION_RESIZE" && fail "$2 offers maximise or resize: $actions"
  hints=$(xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null)
  [ -n "$(echo "$hints" | sed -n 's/.*minimum size: //p')" ] &&
    [ "$(echo "$hints" | sed -n 's/.*minimum size: //p')" = "$(echo "$hints" | sed -n 's/.*maximum size: //p')" ] ||
    fail "$2: the size hints allow resizing: $hints"
  motif=$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -nE 's/.*= ([0-9a-fx]+), ([0-9a-fx]+), ([0-9a-fx]+).*/\1 \2 \3/p')
  read -r flags functions decorations <<<"$motif"
  [ -n "${decorations:-}" ] || fail "$2: no Motif hints read"
  # Functions: all 1, resize 2, maximise 16. Decorations: all 1, resize handles 4, maximise 64.
  { [ $((flags & 1)) -ne 0 ] && [ $((functions & (1 | 2 | 16))) -eq 0 ]; } ||
    fail "$2: the Motif hints offer resizing or maximising (functions $functions)"
  { [ $((flags & 2)) -ne 0 ] && [ $((decorations & (1 | 4 | 64))) -eq 0 ]; } ||
    fail "$2: the Motif hints ask for resize handles or a maximise button (decorations $decorations)"
  local fx fy fw fh
  read -r fx fy fw fh < <(frame "$1")
  import -window root -crop "${fw}x40+$fx+$fy" +repage "$out/titlebar-$2-$language.png" 2>/dev/null
  return 0
}
# find_window WIDTH-TEST: the visible window of ours whose client width passes the test.
find_window() {
  local w X Y WIDTH HEIGHT
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if eval "$1"; then echo "$w"; return; fi
  done
}
wait_window() {
  local w=""
  for _ in $(seq 1 100); do w=$(find_window "$1"); [ -n "$w" ] && break; sleep 0.1; done
  echo "$w"
}
# active_is WINDOW: waits (a few seconds at most) until the window has the focus.
active_is() {
  for _ in $(seq 1 50); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0; sleep 0.1; done
  local a
  a=$(xdotool getactivewindow 2>/dev/null)
  echo "wanted $1 active, but $a is: $(xwininfo -id "$a" 2>&1 | grep -E 'Map State|Width|Height' | tr -s ' ' | tr '\n' ' ') $(xprop -id "$a" WM_NAME WM_WINDOW_ROLE _NET_WM_WINDOW_TYPE 2>&1 | tr '\n' ' ')" >&2
  return 1
}
# escape_closes TEST: Escape, to the window with the focus, until TEST (a window that should
# be gone) no longer finds it. With the accessibility bridge on, Qt asks the accessibility
# registry about each key before it acts on it, and a key that comes while the registry is
# still busy with windows that just changed can go unanswered: the key is pressed once more
# when the first had no effect. A window that does not hold the keyboard closes on neither.
escape_closes() {
  for _ in 1 2; do
    xdotool key Escape
    for _ in $(seq 1 30); do [ -z "$(eval "$1")" ] && return 0; sleep 0.1; done
  done
  return 1
}
role_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "\"$1\"" && { echo "$w"; return; }
  done
}

# ---- The welcome window and her window at launch -------------------------------------------
welcome=$(wait_window '[ "$WIDTH" -eq 520 ]')
[ -n "$welcome" ] || fail "no welcome window"
pet=""
for _ in $(seq 1 50); do pet=$(role_window Pellwick.pet); [ -n "$pet" ] && break; sleep 0.1; done
[ -n "$pet" ] || fail "no companion window"
inside welcome "$welcome"
no_maximise "$welcome" welcome
read -r wx wy ww wh < <(frame "$welcome")
read -r px py pw ph < <(frame "$pet")
[ $((wx + ww)) -le "$px" ] || [ "$wx" -ge $((px + pw)) ] || [ $((wy + wh)) -le "$py" ] || [ "$wy" -ge $((py + ph)) ] ||
  fail "the welcome window ($wx,$wy ${ww}x$wh) lies under her ($px,$py ${pw}x$ph)"
import -window root "$out/welcome-$language.png"
xdotool key --window "$welcome" Return   # the ready step
sleep 0.5
import -window root "$out/welcome-ready-$language.png"
xdotool key --window "$welcome" Escape 2>/dev/null
for _ in $(seq 1 30); do [ -z "$(find_window '[ "$WIDTH" -eq 520 ]')" ] && break; sleep 0.1; done
[ -z "$(find_window '[ "$WIDTH" -eq 520 ]')" ] || fail "the welcome window did not close"

# ---- The tray's CPU panel, and a cancelled confirmation -------------------------------------
# The tray icon: a small window of ours embedded in tint2's tray.
icon=""
for _ in $(seq 1 100); do
  for w in $(xdotool search --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "${WIDTH:-0}" -le 48 ] && [ "${WIDTH:-0}" -ge 16 ] && [ "${HEIGHT:-0}" -le 48 ] &&
       xwininfo -id "$w" 2>/dev/null | grep -q "IsViewable"; then
      icon="$w"; iconx=$((X + WIDTH / 2)); icony=$((Y + HEIGHT / 2))
    fi
  done
  [ -n "$icon" ] && break
  sleep 0.1
done
[ -n "$icon" ] || fail "no tray icon"
echo "tray icon at $iconx,$icony"
tray_panel() { find_window '[ "$WIDTH" -eq 420 ] && [ -z "$(xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -o Pellwick.dashboard)" ]'; }
# The panel's window, shown or not, once the program has made it.
tray_panel_made() {
  local w
  for w in $(xdotool search --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    [ "${WIDTH:-0}" -eq 420 ] && ! xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q Pellwick.dashboard &&
      { echo "$w"; return; }
  done
}
# The icon takes clicks once the tray has embedded and shown it. Its first click builds the
# panel, which takes seconds on a busy machine, and a click on an opening panel would close it
# again: the click is given once more only when no panel was made at all, or when the one made
# has not shown for a long while.
panel=""
for attempt in 1 2 3; do
  xdotool mousemove "$iconx" "$icony" click 1
  for i in $(seq 1 200); do
    panel=$(tray_panel); [ -n "$panel" ] && break
    [ "$i" -ge 30 ] && [ -z "$(tray_panel_made)" ] && break
    sleep 0.1
  done
  [ -n "$panel" ] && break
done
if [ -z "$panel" ]; then
  for w in $(xdotool search --classname pellwick 2>/dev/null); do
    echo "window $w: $(xwininfo -id "$w" | grep -E 'Map State|Width|Height' | tr -s ' ' | tr '\n' ' ') $(xprop -id "$w" WM_NAME WM_WINDOW_ROLE 2>/dev/null | tr '\n' ' ')" >&2
  done
  fail "a click on the icon opened no CPU panel"
fi
inside "tray panel" "$panel"
read -r tx ty tw th < <(frame "$panel")
[ "$icony" -lt "$ty" ] || [ "$icony" -ge $((ty + th)) ] || [ "$iconx" -lt "$tx" ] || [ "$iconx" -ge $((tx + tw)) ] ||
  fail "the tray panel covers its own icon"
import -window root "$out/tray-panel-$language.png"

# The busy child's stop button, found by its name with monitoring paused so that the rows
# hold still (a low panel shows few rows: the list scrolls to it).
stop=$(stop_button_of "$stop_name" "$pause_name" "$resume_name") ||
  fail "no stop button of the busy child's row held still while monitoring was paused"
click_on "$stop"
confirm=$(wait_window 'xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG')
[ -n "$confirm" ] || fail "the stop button opened no confirmation"
import -window root "$out/confirm-$language.png"
cancel=$(control "$cancel_name") || fail "no button \"$cancel_name\" on the confirmation"
click_on "$cancel"
for _ in $(seq 1 30); do
  [ -z "$(find_window 'xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG')" ] && break
  sleep 0.1
done
kill -0 "$busy" 2>/dev/null || fail "cancelling quit the busy child"
[ -n "$(tray_panel)" ] || fail "cancelling closed the panel"
# The panel holds the keyboard again: it has the focus, and Escape closes it.
active_is "$panel" || fail "after a cancelled confirmation the panel did not get the focus back"
import -window root "$out/tray-panel-after-cancel-$language.png"
escape_closes tray_panel || fail "after a cancelled confirmation Escape no longer closes the panel"

# ---- The CPU panel beside her -------------------------------------------------------------
inside companion "$pet"
eval "$(xdotool getwindowgeometry --shell "$pet")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
floating=""
for _ in $(seq 1 50); do floating=$(role_window Pellwick.dashboard); [ -n "$floating" ] && break; sleep 0.1; done
[ -n "$floating" ] || fail "a click on her opened no CPU panel"
inside "panel beside her" "$floating"
import -window root "$out/floating-panel-$language.png"
xdotool key --window "$floating" Escape
for _ in $(seq 1 30); do [ -z "$(role_window Pellwick.dashboard)" ] && break; sleep 0.1; done
[ -z "$(role_window Pellwick.dashboard)" ] || fail "Escape did not close the panel beside her"

# ---- The settings window ----------------------------------------------------------------
# The tray's menu, third entry, once the menu shows; a menu that did not take the keys is
# closed and opened again.
menu_shown() {
  for _ in $(seq 1 50); do
    [ -n "$(find_window 'xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_POPUP_MENU')" ] && return 0
    sleep 0.1
  done
  return 1
}
settingsw=""
for attempt in 1 2 3; do
  xdotool mousemove "$iconx" "$icony" click 3
  menu_shown
  xdotool key Down Down Down Return
  for _ in $(seq 1 30); do settingsw=$(find_window '[ "$WIDTH" -eq 710 ]'); [ -n "$settingsw" ] && break; sleep 0.1; done
  [ -n "$settingsw" ] && break
  xdotool key Escape
  sleep 0.5
done
[ -n "$settingsw" ] || fail "the tray menu opened no settings window"
inside settings "$settingsw"
no_maximise "$settingsw" settings
import -window root "$out/settings-$language.png"

# ---- A companion's detail sheet, from the companions page --------------------------------
page=$(control "$companions_name") || fail "no sidebar entry \"$companions_name\""
click_on "$page"
card=$(control "$premium_name") || fail "no companion card \"$premium_name\""
click_on "$card"
sheet=$(wait_window '[ "$WIDTH" -eq 550 ] && xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG')
[ -n "$sheet" ] || fail "the companion's card opened no detail sheet"
inside "detail sheet" "$sheet"
no_maximise "$sheet" detail-sheet
import -window root "$out/detail-sheet-$language.png"
close=$(control "$close_name") || fail "no button \"$close_name\" on the detail sheet"
click_on "$close"
for _ in $(seq 1 30); do [ -z "$(find_window '[ "$WIDTH" -eq 550 ]')" ] && break; sleep 0.1; done
[ -z "$(find_window '[ "$WIDTH" -eq 550 ]')" ] || fail "its close button did not close the detail sheet"

kill -TERM "$app"
wait "$app"
kill -TERM "$busy" 2>/dev/null
wait "$busy" 2>/dev/null
echo "small screen ($language): ok"

#!/usr/bin/env bash
# Every window of the program on a small screen (scripts/desktop-session.sh --screen 1024x600,
# about 570 pixels above tint2's panel): the welcome window, her window, the CPU panel beside
# her, the tray's CPU panel, the settings window. Each frame, the window manager's title bar
# and border included, lies inside _NET_WORKAREA with its top edge on the screen; the welcome
# window does not lie under her; windows of a size of their own offer no maximise. After a
# quit confirmation is cancelled the tray's panel still closes on Escape. Screenshots go to
# the output folder.
# Usage: small_screen_test.sh <path to pellwick> <output folder> <language: ko|en>
set -u
program="$1"
out="$2"
language="$3"
mkdir -p "$out"
pids=()
fail() {
  echo "FAIL ($language): $*" >&2
  import -window root "$out/failure-$language.png" 2>/dev/null
  cat "$PELLWICK_SESSION_DIR/pellwick.log" >&2 2>/dev/null
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  exit 1
}

# The monitor never quits processes of root: under root the program and the busy child run
# as an ordinary user with folders of their own.
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  user_dir="$(mktemp -d /tmp/pellwick-user.XXXXXX)"
  mkdir -p "$user_dir/runtime" "$user_dir/config"
  chmod 700 "$user_dir" "$user_dir/runtime"
  export XDG_RUNTIME_DIR="$user_dir/runtime" XDG_CONFIG_HOME="$user_dir/config" HOME="$user_dir"
  work_dir="$user_dir"
else
  work_dir="$PELLWICK_SESSION_DIR"
fi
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

# A busy child of several threads, so that it heads the list even on a busy machine and its
# row is among the few a low panel shows.
cp /usr/bin/xz "$work_dir/pellwick-busy"
chmod 755 "$work_dir/pellwick-busy"
"${as[@]}" "$work_dir/pellwick-busy" -T4 -0 -c </dev/zero >/dev/null &
busy=$!
pids+=("$busy")
"${as[@]}" "$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
app=$!
pids+=("$app")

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
# inside NAME WINDOW: its frame lies in the work area.
inside() {
  local fx fy fw fh
  read -r fx fy fw fh < <(frame "$2")
  echo "$1: frame $fx,$fy ${fw}x$fh"
  [ "$fx" -ge "$ax" ] && [ "$fy" -ge "$ay" ] && [ $((fx + fw)) -le $((ax + aw)) ] && [ $((fy + fh)) -le $((ay + ah)) ] ||
    fail "$1: frame $fx,$fy ${fw}x$fh is not inside the work area $ax,$ay ${aw}x$ah"
}
# no_maximise NAME WINDOW: the window manager offers neither maximising nor resizing.
no_maximise() {
  local actions
  actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null)
  echo "$actions" | grep -q "_NET_WM_ACTION_CLOSE" || fail "$2: no allowed actions read: $actions"
  echo "$actions" | grep -Eq "MAXIMIZE|_NET_WM_ACTION_RESIZE" && fail "$2 offers maximise or resize: $actions"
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
sleep 1  # the window manager's frame, then the window fitted to it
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
xdotool key --window "$welcome" Escape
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
# The icon takes clicks once the tray has embedded it and shown it; a click that came too early
# is given once more.
panel=""
for attempt in 1 2; do
  xdotool mousemove "$iconx" "$icony" click 1
  for _ in $(seq 1 30); do
    panel=$(tray_panel); [ -n "$panel" ] && break
    sleep 0.1
  done
  [ -n "$panel" ] && break
  sleep 1
done
if [ -z "$panel" ]; then
  for w in $(xdotool search --classname pellwick 2>/dev/null); do
    echo "window $w: $(xwininfo -id "$w" | grep -E 'Map State|Width|Height' | tr -s ' ' | tr '\n' ' ') $(xprop -id "$w" WM_NAME WM_WINDOW_ROLE 2>/dev/null | tr '\n' ' ')" >&2
  done
  fail "a click on the icon opened no CPU panel"
fi
sleep 0.7
inside "tray panel" "$panel"
read -r tx ty tw th < <(frame "$panel")
[ "$icony" -lt "$ty" ] || [ "$icony" -ge $((ty + th)) ] || [ "$iconx" -lt "$tx" ] || [ "$iconx" -ge $((tx + tw)) ] ||
  fail "the tray panel covers its own icon"
import -window root "$out/tray-panel-$language.png"

# Monitoring paused (the title bar's button) so the rows hold still, then the busy child's
# stop button: the enabled one among the rows (other users' processes are protected).
xdotool mousemove $((tx + 390)) $((ty + 19)) click 1
sleep 0.7
import -window root "$PELLWICK_SESSION_DIR/rows.png"
stopx=""
for k in 0 1 2 3; do
  y=$((ty + 244 + 61 * k))
  [ "$y" -lt $((ty + th - 60)) ] || break
  dark=$(convert "$PELLWICK_SESSION_DIR/rows.png" -crop 30x1+$((tx + 322))+$y txt: 2>/dev/null |
         awk -F'[(,)]' 'NR > 1 && $3 + 0 < 100 { print $1; exit }')
  if [ -n "$dark" ]; then stopx=$((tx + 322 + dark)); stopy=$y; break; fi
done
if [ -n "$stopx" ]; then
  xdotool mousemove "$stopx" "$stopy" click 1
  confirm=$(wait_window 'xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG')
  [ -n "$confirm" ] || fail "the stop button opened no confirmation"
  import -window root "$out/confirm-$language.png"
  sleep 0.5
  xdotool key Escape  # to the window with the focus, the confirmation: cancel
  for _ in $(seq 1 30); do
    [ -z "$(find_window 'xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG')" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -0 "$busy" 2>/dev/null || fail "cancelling quit the busy child"
  import -window root "$out/tray-panel-after-cancel-$language.png"
  [ -n "$(tray_panel)" ] || fail "cancelling closed the panel"
  # The panel holds the keyboard again: Escape (sent to whatever has the focus) closes it.
  xdotool key Escape
  for _ in $(seq 1 30); do [ -z "$(tray_panel)" ] && break; sleep 0.1; done
  [ -z "$(tray_panel)" ] || fail "after a cancelled confirmation Escape no longer closes the panel"
else
  echo "no enabled stop button among the rows on this screen: confirmation not tried" >&2
  xdotool key Escape
  for _ in $(seq 1 30); do [ -z "$(tray_panel)" ] && break; sleep 0.1; done
fi

# ---- The CPU panel beside her -------------------------------------------------------------
inside companion "$pet"
eval "$(xdotool getwindowgeometry --shell "$pet")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
floating=""
for _ in $(seq 1 50); do floating=$(role_window Pellwick.dashboard); [ -n "$floating" ] && break; sleep 0.1; done
[ -n "$floating" ] || fail "a click on her opened no CPU panel"
sleep 0.7
inside "panel beside her" "$floating"
import -window root "$out/floating-panel-$language.png"
xdotool key --window "$floating" Escape
for _ in $(seq 1 30); do [ -z "$(role_window Pellwick.dashboard)" ] && break; sleep 0.1; done
[ -z "$(role_window Pellwick.dashboard)" ] || fail "Escape did not close the panel beside her"

# ---- The settings window ----------------------------------------------------------------
# The tray's menu, third entry; a menu that did not take the keys is closed and opened again.
settingsw=""
for attempt in 1 2 3; do
  xdotool mousemove "$iconx" "$icony" click 3
  sleep 0.7
  xdotool key Down Down Down Return
  for _ in $(seq 1 30); do settingsw=$(find_window '[ "$WIDTH" -eq 710 ]'); [ -n "$settingsw" ] && break; sleep 0.1; done
  [ -n "$settingsw" ] && break
  xdotool key Escape
  sleep 0.5
done
[ -n "$settingsw" ] || fail "the tray menu opened no settings window"
sleep 1
inside settings "$settingsw"
no_maximise "$settingsw" settings
import -window root "$out/settings-$language.png"

kill -TERM "$app"
wait "$app"
kill -TERM "$busy" 2>/dev/null
wait "$busy" 2>/dev/null
[ -n "${user_dir:-}" ] && rm -rf "$user_dir"
echo "small screen ($language): ok"

#!/usr/bin/env bash
# The tray item end to end, inside scripts/desktop-session.sh (tint2's XEmbed tray):
# the icon is embedded in the tray, a click opens the CPU panel, the busy child this test
# started is the top row, its stop button and "quit gently" end it with SIGTERM, the result
# shows, and a second click closes the panel. Screenshots go to the output folder.
# Usage: tray_panel_test.sh <path to pellwick> <output folder> <language: ko|en>
set -u
program="$1"
out="$2"
language="$3"
mkdir -p "$out"
pids=()
fail() {
  echo "FAIL ($language): $*" >&2
  import -window root "$out/failure-$language.png" 2>/dev/null
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  exit 1
}

# The monitor treats processes of root as system processes and never quits them: under root,
# the program and the busy child run as an ordinary user with folders of their own.
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  user_dir="$(mktemp -d /tmp/pellwick-user.XXXXXX)"
  mkdir -p "$user_dir/runtime" "$user_dir/config"
  chown -R 65534:65534 "$user_dir"
  chmod 700 "$user_dir" "$user_dir/runtime"
  export XDG_RUNTIME_DIR="$user_dir/runtime" XDG_CONFIG_HOME="$user_dir/config" HOME="$user_dir"
  work_dir="$user_dir"
else
  work_dir="$PELLWICK_SESSION_DIR"
fi
mkdir -p "$XDG_CONFIG_HOME/pellwick"
cat >"$XDG_CONFIG_HOME/pellwick/defaults.json" <<JSON
{"format": 1, "values": {"interfaceLanguage_v1": "$language", "showFloatingPetAtLaunch": false, "hasShownPurchaseOnboarding_v1": true, "samplingInterval": 1}}
JSON
xsetroot -solid '#3a7bd5' 2>/dev/null

# A busy child with a name of its own.
cp /usr/bin/yes "$work_dir/pellwick-busy"
chmod 755 "$work_dir/pellwick-busy"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$XDG_CONFIG_HOME"
"${as[@]}" "$work_dir/pellwick-busy" >/dev/null &
busy=$!
pids+=("$busy")

"${as[@]}" "$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
app=$!
pids+=("$app")

# The tray icon: a small window of ours embedded in the panel.
icon=""
for _ in $(seq 1 100); do
  for w in $(xdotool search --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "${WIDTH:-0}" -le 48 ] && [ "${WIDTH:-0}" -ge 16 ] && [ "${HEIGHT:-0}" -le 48 ] && xwininfo -id "$w" 2>/dev/null | grep -q "IsViewable"; then
      icon="$w"; iconx=$X; icony=$Y; iconw=$WIDTH; iconh=$HEIGHT
    fi
  done
  [ -n "$icon" ] && break
  sleep 0.1
done
[ -n "$icon" ] || { cat "$PELLWICK_SESSION_DIR/pellwick.log" >&2; fail "no tray icon was embedded"; }
# Its parent chain leads to tint2: the icon sits in the tray, not in a window of its own.
xwininfo -root -tree | grep -q "tint2" || fail "tint2 is not running"
sleep 2.5  # two ticks: the busy child has a CPU reading
import -window root "$out/tray-$language.png"

panel_window() {
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "${WIDTH:-0}" -eq 420 ] && [ "${HEIGHT:-0}" -eq 590 ]; then echo "$w $X $Y"; return; fi
  done
}

xdotool mousemove $((iconx + iconw / 2)) $((icony + iconh / 2)) click 1
panel=""
for _ in $(seq 1 50); do panel="$(panel_window)"; [ -n "$panel" ] && break; sleep 0.1; done
[ -n "$panel" ] || fail "a click on the icon opened no CPU panel"
read -r pwin px py <<<"$panel"
# The panel stays inside the screen, next to the icon.
[ "$px" -ge 0 ] && [ $((px + 420)) -le 1440 ] && [ "$py" -ge 0 ] && [ $((py + 590)) -le 900 ] || fail "panel outside the screen at $px,$py"
sleep 2.5
import -window root "$out/panel-$language.png"

# The busy child's stop button: the only enabled one among the visible rows when every other
# busy process belongs to another user (the monitor protects those). An enabled button is
# drawn in dark ink, a disabled one pale; rows are 61 pixels apart below the list's title.
# Monitoring is paused first (the title bar's button) so the rows hold still.
xdotool mousemove $((px + 390)) $((py + 19)) click 1
sleep 0.7
import -window root "$PELLWICK_SESSION_DIR/rows.png"
stopx=""
stopy=""
for k in 0 1 2 3 4; do
  y=$((py + 244 + 61 * k))
  dark=$(convert "$PELLWICK_SESSION_DIR/rows.png" -crop 30x1+$((px + 322))+$y txt: 2>/dev/null |
         awk -F'[(,)]' 'NR > 1 && $3 + 0 < 100 { print $1; exit }')
  if [ -n "$dark" ]; then stopx=$((px + 322 + dark)); stopy=$y; break; fi
done
[ -n "$stopx" ] || fail "no enabled stop button among the visible rows"
xdotool mousemove "$stopx" "$stopy" click 1
confirm=""
for _ in $(seq 1 50); do
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$w" != "$pwin" ] && [ "$w" != "$icon" ] && [ "$WIDTH" -ge 200 ] && [ "$WIDTH" -lt 420 ]; then confirm="$w"; fi
  done
  [ -n "$confirm" ] && break
  sleep 0.1
done
[ -n "$confirm" ] || fail "the stop button opened no confirmation"
import -window root "$out/confirm-$language.png"
xdotool key --window "$confirm" Return 2>/dev/null  # the default button: quit gently

for _ in $(seq 1 50); do kill -0 "$busy" 2>/dev/null || break; sleep 0.1; done
kill -0 "$busy" 2>/dev/null && fail "the busy child is still running"
wait "$busy"
status=$?
[ "$status" -eq 143 ] || fail "the busy child ended with $status, not by SIGTERM"

result=""
for _ in $(seq 1 50); do
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$w" != "$pwin" ] && [ "$w" != "$icon" ] && [ "$w" != "$confirm" ] && [ "$WIDTH" -ge 200 ] && [ "$WIDTH" -lt 420 ]; then result="$w"; fi
  done
  [ -n "$result" ] && break
  sleep 0.1
done
[ -n "$result" ] || fail "no result message after the quit"
import -window root "$out/result-$language.png"
xdotool key --window "$result" Return 2>/dev/null
sleep 0.5

xdotool mousemove $((iconx + iconw / 2)) $((icony + iconh / 2)) click 1
for _ in $(seq 1 30); do [ -z "$(panel_window)" ] && break; sleep 0.1; done
[ -z "$(panel_window)" ] || fail "a second click did not close the panel"

kill -TERM "$app"
wait "$app"
[ -n "${user_dir:-}" ] && rm -rf "$user_dir"
echo "tray panel ($language): ok"

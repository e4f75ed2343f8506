#!/usr/bin/env bash
# The tray item end to end, inside scripts/desktop-session.sh (tint2's XEmbed tray):
# the icon is embedded in the tray, a click opens the CPU panel, the busy child this test
# started gets its row, its stop button and "quit gently" end it with SIGTERM, the result
# shows, and a second click closes the panel. Controls are found by their accessible names
# (pellwick_a11y_probe), so other busy processes listed above the child change nothing.
# Screenshots go to the output folder.
# Usage: tray_panel_test.sh <path to pellwick> <path to pellwick_a11y_probe> <output folder> <language: ko|en>
set -u
program="$1"
probe="$2"
out="$3"
language="$4"
mkdir -p "$out"
. "$(dirname "$0")/e2e_common.sh"
e2e_label="$language" e2e_out="$out"
# The busy child's name is this session's own: another test's child may be listed beside it.
busy_name="busy-${PELLWICK_SESSION_DIR##*.}"
if [ "$language" = ko ]; then
  pause_name="감시 일시 정지"; resume_name="감시 시작"; stop_name="종료 요청 · $busy_name"
else
  pause_name="Pause monitoring"; resume_name="Start monitoring"; stop_name="Request quit · $busy_name"
fi

# Under root the program and the busy child run as an ordinary user (a11y_controls.sh).
. "$(dirname "$0")/a11y_controls.sh"
own_user_under_root
mkdir -p "$XDG_CONFIG_HOME/pellwick"
cat >"$XDG_CONFIG_HOME/pellwick/defaults.json" <<JSON
{"format": 1, "values": {"interfaceLanguage_v1": "$language", "showFloatingPetAtLaunch": false, "hasShownPurchaseOnboarding_v1": true, "samplingInterval": 2}}
JSON
xsetroot -solid '#3a7bd5' 2>/dev/null

# A busy child with a name of its own.
cp /usr/bin/yes "$work_dir/$busy_name"
chmod 755 "$work_dir/$busy_name"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$XDG_CONFIG_HOME"
"${as[@]}" "$work_dir/$busy_name" >/dev/null &
busy=$!

"${as[@]}" env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
app=$!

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

panel_window() {
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
    if [ "${WIDTH:-0}" -eq 420 ] && [ "${HEIGHT:-0}" -eq 590 ]; then echo "$w $X $Y"; return; fi
  done
}

# A click that came before the tray had the icon ready is given once more, on a loaded machine
# only after the first has had ten seconds to show the panel.
panel=""
for attempt in 1 2; do
  xdotool mousemove $((iconx + iconw / 2)) $((icony + iconh / 2)) click 1
  for _ in $(seq 1 100); do panel="$(panel_window)"; [ -n "$panel" ] && break; sleep 0.1; done
  [ -n "$panel" ] && break
done
[ -n "$panel" ] || fail "a click on the icon opened no CPU panel"
read -r pwin px py <<<"$panel"
# The panel stays inside the screen, next to the icon.
[ "$px" -ge 0 ] && [ $((px + 420)) -le 1440 ] && [ "$py" -ge 0 ] && [ $((py + 590)) -le 900 ] || fail "panel outside the screen at $px,$py"

# The busy child's row comes with its first CPU reading; once it is listed, monitoring is
# paused so that the rows hold still, and its stop button is clicked.
control "$stop_name" 30 >/dev/null || { cat "$PELLWICK_SESSION_DIR/pellwick.log" >&2; fail "no row for the busy child"; }
import -window root "$out/panel-$language.png"
stop=$(stop_button_of "$stop_name" "$pause_name" "$resume_name") ||
  fail "no stop button of the busy child's row held still while monitoring was paused"
click_on "$stop"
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
# The default button: quit gently. A key that reached the confirmation before it took the
# keyboard is pressed once more while the confirmation still shows.
xdotool key --window "$confirm" Return 2>/dev/null
for i in $(seq 1 100); do
  kill -0 "$busy" 2>/dev/null || break
  [ "$i" -eq 50 ] && xwininfo -id "$confirm" 2>/dev/null | grep -q IsViewable && xdotool key --window "$confirm" Return 2>/dev/null
  sleep 0.1
done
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
for _ in $(seq 1 50); do xwininfo -id "$result" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done

xdotool mousemove $((iconx + iconw / 2)) $((icony + iconh / 2)) click 1
for _ in $(seq 1 30); do [ -z "$(panel_window)" ] && break; sleep 0.1; done
[ -z "$(panel_window)" ] || fail "a second click did not close the panel"

# The icon after a few ticks, with its percentage.
import -window root "$out/tray-$language.png"

kill -TERM "$app"
wait "$app"
echo "tray panel ($language): ok"

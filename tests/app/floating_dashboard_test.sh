#!/usr/bin/env bash
# The CPU panel beside the companion and her walk, in a real X session: a click on her opens
# the panel on the side the placement rule picks, Escape and a second click close it, dragging
# her moves the open panel along, and "--walk-now" walks her across the screen in about the
# time her speed gives, ending where the walk ends; after a walk (finished, or stopped by the
# pointer coming onto her) the panel opens beside the place she walked to.
# Usage (inside scripts/desktop-session.sh): floating_dashboard_test.sh <path to pellwick> [shots folder]
set -u
program="$1"
shots="${2:-$PELLWICK_SESSION_DIR/shots}"
mkdir -p "$shots"
. "$(dirname "$0")/e2e_common.sh"
xsetroot -solid "#3a7bd5"
for _ in $(seq 1 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -qv ', 900$' && xprop -root _NET_WORKAREA | grep -q '=' && break
  sleep 0.1
done

# She walks only while calm: whatever the machine is doing, the stages sit at their top. No
# welcome window over the screen.
mkdir -p "$XDG_CONFIG_HOME/pellwick"
cat >"$XDG_CONFIG_HOME/pellwick/defaults.json" <<'JSON'
{"format": 1, "values": {"warmMoodThreshold": 10000, "hotMoodThreshold": 10000, "overloadMoodThreshold": 10000,
 "hasShownPurchaseOnboarding_v1": true, "hasSeenFloatingPetHint": true}}
JSON

"$program" >"$PELLWICK_SESSION_DIR/pellwick.log" 2>&1 &
pid=$!
find_role() {  # the visible window of the program with this role, or nothing
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "\"$1\"" && { echo "$w"; return; }
  done
}
wait_role() {  # wait_role ROLE present|absent
  for _ in $(seq 1 50); do
    w=$(find_role "$1")
    if [ "$2" = present ] && [ -n "$w" ]; then echo "$w"; return 0; fi
    if [ "$2" = absent ] && [ -z "$w" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}
pet=$(wait_role Pellwick.pet present) || { cat "$PELLWICK_SESSION_DIR/pellwick.log" >&2; fail "no companion window"; }
geo() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
still() {  # still WINDOW: waits until the window stays where it is for a tenth of a second (5 s at most)
  local last="" now
  for _ in $(seq 1 50); do
    now="$(xdotool getwindowgeometry "$1" 2>/dev/null)"
    [ -n "$now" ] && [ "$now" = "$last" ] && return 0
    last="$now"
    sleep 0.1
  done
  return 1
}
active_is() {  # active_is WINDOW: waits until the window manager gives it the keyboard
  for _ in $(seq 1 50); do
    [ "$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{ print $NF }')" = "$(printf '0x%x' "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}
still "$pet" || fail "her window does not come to rest"
read -r wx wy ww wh < <(xprop -root _NET_WORKAREA | sed -E 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 \2 \3 \4/')

# The panel's place for the companion at (px, py) 180 x 236 in the work area, in screen
# coordinates: on her left when it fits, bottoms aligned, kept 8 inside.
expected_panel() {
  local left=$(($1 - 12 - 420)) x y
  if [ "$left" -ge $((wx + 8)) ]; then x=$left; else x=$(($1 + 180 + 12)); fi
  [ "$x" -gt $((wx + ww - 8 - 420)) ] && x=$((wx + ww - 8 - 420))
  [ "$x" -lt $((wx + 8)) ] && x=$((wx + 8))
  y=$(($2 + 236 - 590))
  [ "$y" -lt $((wy + 8)) ] && y=$((wy + 8))
  [ $((y + 590)) -gt $((wy + wh - 8)) ] && y=$((wy + wh - 8 - 590))
  echo "$x $y"
}
check_panel() {
  geo "$pet"; local px=$X py=$Y
  read -r ex ey < <(expected_panel "$px" "$py")
  for _ in $(seq 1 20); do
    geo "$panel"
    [ "$X" -eq "$ex" ] && [ "$Y" -eq "$ey" ] && [ "$WIDTH" -eq 420 ] && [ "$HEIGHT" -eq 590 ] && return 0
    sleep 0.1
  done
  fail "$1: panel at $X,$Y ${WIDTH}x$HEIGHT, expected $ex,$ey 420x590 (companion at $px,$py)"
}
click_pet() {
  geo "$pet"
  xdotool mousemove --sync $((X + 90)) $((Y + 120)) click 1
  xdotool mousemove --sync 20 20   # the pointer off her, or she would not walk
}

# A click opens the panel beside her, with the keyboard.
click_pet
panel=$(wait_role Pellwick.dashboard present) || fail "a click did not open the CPU panel"
check_panel "after the click"
xprop -id "$panel" WM_TRANSIENT_FOR | grep -q "window id" || fail "the panel is not a transient of her window"
import -window root "$shots/floating-dashboard-open.png"

# Escape closes it.
xdotool key Escape
wait_role Pellwick.dashboard absent || fail "Escape did not close the CPU panel"

# A second click on her closes it too.
click_pet
panel=$(wait_role Pellwick.dashboard present) || fail "the panel did not open again"
click_pet
wait_role Pellwick.dashboard absent || fail "a second click did not close the CPU panel"

# Dragging her while it is open takes it along: first to the left edge (the panel goes to her
# right), then back.
click_pet
panel=$(wait_role Pellwick.dashboard present) || fail "the panel did not open for the drag"
geo "$pet"
xdotool mousemove --sync $((X + 90)) $((Y + 120)) mousedown 1
# (the drag's own pace: a hand moves in steps)
for i in $(seq 1 12); do xdotool mousemove --sync $((X + 90 - i * 80)) $((Y + 120 - i * 20)); sleep 0.05; done
xdotool mouseup 1
still "$pet" || fail "her window does not come to rest after the drag"
check_panel "after dragging her left"
geo "$pet"; [ "$X" -lt 400 ] || fail "the drag did not move her far enough left ($X)"
import -window root "$shots/floating-dashboard-dragged.png"
# The drag gave her window the keyboard: a click on the panel's title gives it back.
geo "$panel"; xdotool mousemove --sync $((X + 150)) $((Y + 14)) click 1
active_is "$panel"  # (whether it did, the Escape below tells)
xdotool key Escape
wait_role Pellwick.dashboard absent || fail "Escape did not close the CPU panel after the drag"
xdotool mousemove --sync 20 20

# A walk: ask for one, follow her place until it rests.
geo "$pet"; sx=$X; sy=$Y
"$program" --walk-now || fail "--walk-now was not delivered"
start=$(date +%s.%N); moved=""; last="$sx $sy"; still=0; shot=""
for _ in $(seq 1 200); do
  geo "$pet"
  if [ "$X $Y" != "$last" ]; then
    [ -z "$moved" ] && moved=$(date +%s.%N)
    last="$X $Y"; still=0; endt=$(date +%s.%N)
    if [ -z "$shot" ]; then import -window root "$shots/walk-frame.png"; shot=1; fi
  else
    still=$((still + 1))
    [ -n "$moved" ] && [ "$still" -ge 10 ] && break
  fi
  sleep 0.05
done
[ -n "$moved" ] || fail "--walk-now did not move her"
geo "$pet"
dist=$(awk -v a="$sx" -v b="$sy" -v c="$X" -v d="$Y" 'BEGIN { printf "%.1f", sqrt((c-a)^2 + (d-b)^2) }')
# The walk lasted at most from the first move seen to the last, and at least from the request
# to the last move: on a slow machine her first steps may come late and show as one jump.
took=$(awk -v s="$moved" -v e="$endt" 'BEGIN { printf "%.2f", e - s }')
most=$(awk -v s="$start" -v e="$endt" 'BEGIN { printf "%.2f", e - s }')
want=$(awk -v d="$dist" 'BEGIN { t = d / 70; if (t < 0.5) t = 0.5; printf "%.2f", t }')
echo "walk: from $sx,$sy to $X,$Y ($dist points) in about ${took}s (${most}s from the request), expected ${want}s"
awk -v t="$took" -v m="$most" -v w="$want" 'BEGIN { exit !(m > w * 0.7 - 0.2 && t < w * 1.3 + 0.3) }' \
  || fail "the walk took ${took}s (${most}s from the request) for $dist points (expected about ${want}s)"
[ "$Y" -eq "$sy" ] || fail "a walk at level 1 stays on her line ($sy -> $Y)"
awk -v d="$dist" 'BEGIN { exit !(d >= 70 && d <= 240) }' || fail "walk length $dist outside 70 ... 240"
import -window root "$shots/walk-end.png"

# Where the walk left her is where the program knows her to be: a click opens the panel
# beside her new place.
click_pet
panel=$(wait_role Pellwick.dashboard present) || fail "a click after the walk did not open the CPU panel"
check_panel "after the walk"
xdotool key Escape
wait_role Pellwick.dashboard absent || fail "Escape did not close the CPU panel after the walk"
xdotool mousemove --sync 20 20

# The pointer coming onto her stops a walk where she stands, and a click there opens the
# panel beside that place.
geo "$pet"; sx=$X; sy=$Y
"$program" --walk-now || fail "the second --walk-now was not delivered"
for _ in $(seq 1 100); do geo "$pet"; [ "$X" != "$sx" ] && break; sleep 0.05; done
[ "$X" != "$sx" ] || fail "the second walk did not move her"
# The pointer comes onto her where she is now, and follows her until she stands.
stopped=""
for _ in $(seq 1 50); do
  geo "$pet"
  xdotool mousemove --sync $((X + 90)) $((Y + 120))
  still "$pet" && { stopped=1; break; }
done
[ -n "$stopped" ] || fail "the pointer on her did not stop the walk"
geo "$pet"; ax=$X
# She stays where the pointer stopped her: a walk's step is 33 ms, so half a second would
# show several.
sleep 0.5
geo "$pet"
[ "$X" -eq "$ax" ] || fail "the pointer on her did not stop the walk ($ax -> $X)"
xdotool mousemove --sync $((X + 90)) $((Y + 120)) click 1
xdotool mousemove --sync 20 20
panel=$(wait_role Pellwick.dashboard present) || fail "a click on her after a stopped walk did not open the CPU panel"
check_panel "after a walk stopped by the pointer"
import -window root "$shots/walk-stopped-panel.png"
kill -TERM "$pid"; wait "$pid" 2>/dev/null
echo "floating dashboard and walk: ok"

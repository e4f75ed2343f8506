#!/usr/bin/env bash
# The settings and welcome windows in a real session: the welcome window on the first start
# only (Return steps through it, closing records it), the CPU panel's footer opens the settings
# window at the Rules page, the sidebar switches pages, the panel's menu brings the welcome
# window back. Screenshots of each step go to <shots folder>.
# Usage (inside scripts/desktop-session.sh): settings_e2e.sh <path to pellwick> <shots folder> <en|ko>
set -u
program="$1"
shots="$2"
language="${3:-en}"
mkdir -p "$shots"
. "$(dirname "$0")/e2e_common.sh"
pid=""
shot() { import -window root "$shots/$language-$1.png"; }

# The visible window of the program with this size, if any.
window_of_size() {
  local w
  for w in $(xdotool search --onlyvisible --classname pellwick 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
  done
  return 1
}
wait_window() {
  local i w
  for i in $(seq 1 50); do
    if w=$(window_of_size "$1" "$2"); then echo "$w"; return 0; fi
    sleep 0.2
  done
  return 1
}
# The top-left corner of a window's contents on the screen (without the frame): X and Y.
origin() {
  X=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
  Y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
}
# Clicks at a point given relative to a window's top-left corner.
click_in() {
  origin "$1"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click 1
}
# The colour (RRGGBB) at a point of a window, from a screenshot of the whole screen.
pixel_in() {
  origin "$1"
  import -window root "$shots/.probe.png"
  convert "$shots/.probe.png" -format "%[hex:p{$((X + $2)),$((Y + $3))}]" info: | cut -c1-6
}

# wait_pixel WINDOW X Y COLOUR is|not: waits until the point of the window shows (or no
# longer shows) the colour, five seconds at most.
wait_pixel() {
  local i got
  for i in $(seq 1 25); do
    got="$(pixel_in "$1" "$2" "$3")"
    { [ "$5" = is ] && [ "$got" = "$4" ]; } || { [ "$5" = not ] && [ "$got" != "$4" ]; } && return 0
    sleep 0.2
  done
  return 1
}
# wait_gone WIDTH HEIGHT: waits until no window of the program has that size.
wait_gone() {
  local i
  for i in $(seq 1 50); do window_of_size "$1" "$2" >/dev/null || return 0; sleep 0.1; done
  return 1
}
# wait_redrawn WINDOW: waits until the window's picture differs from the one taken just before
# (".before.png" of the shots folder), five seconds at most.
snapshot() { import -window "$1" "$shots/.before.png" 2>/dev/null; }
wait_redrawn() {
  local i
  for i in $(seq 1 25); do
    import -window "$1" "$shots/.now.png" 2>/dev/null
    [ "$(compare -metric AE "$shots/.before.png" "$shots/.now.png" null: 2>&1 | cut -d' ' -f1)" != "0" ] && return 0
    sleep 0.2
  done
  return 1
}

config="$XDG_CONFIG_HOME/pellwick"
mkdir -p "$config"
if [ "$language" = "ko" ]; then
  printf '{"format": 1, "values": {"interfaceLanguage_v1": "ko"}}\n' > "$config/defaults.json"
fi

"$program" >"$PELLWICK_SESSION_DIR/e2e.log" 2>&1 &
pid=$!

# First start: the welcome window, centred, two steps by Return.
welcome=$(wait_window 520 560) || fail "no welcome window on the first start"
shot 01-welcome
snapshot "$welcome"
xdotool windowactivate --sync "$welcome" key Return
wait_redrawn "$welcome" || fail "Return did not go on to the welcome window's second step"
shot 02-welcome-ready
xdotool windowactivate --sync "$welcome" key Return
wait_gone 520 560 || fail "Return on the last step did not close the welcome window"
grep -q '"hasShownPurchaseOnboarding_v1": true' "$config/defaults.json" || fail "closing did not record the welcome"

# The CPU panel (a second start opens it), then its footer's rules button.
"$program" >/dev/null 2>&1
panel=$(wait_window 420 590) || fail "no CPU panel"
shot 03-panel
click_in "$panel" 340 567
settings=$(wait_window 710 610) || fail "the footer did not open the settings window"
paper="F8F5FF"
wait_pixel "$settings" 140 317 "$paper" is || fail "the settings window did not open at the rules page"
shot 04-settings-rules
[ "$(pixel_in "$settings" 140 82)" != "$paper" ] || fail "the general row is marked too"

# The sidebar switches pages.
click_in "$settings" 80 82
wait_pixel "$settings" 140 82 "$paper" is || fail "the sidebar did not switch to the general page"
shot 05-settings-general
[ "$(pixel_in "$settings" 140 317)" != "$paper" ] || fail "the rules row is still marked"
for row in 1 2 3 4; do
  click_in "$settings" 80 $((82 + row * 47))
  wait_pixel "$settings" 140 $((82 + row * 47)) "$paper" is || fail "the sidebar did not switch to row $row"
  shot "06-settings-row$row"
done
xdotool windowactivate --sync "$settings" key ctrl+w
wait_gone 710 610 || fail "Ctrl+W did not close the settings window"

# The panel's menu brings the welcome window back.
"$program" >/dev/null 2>&1
panel=$(wait_window 420 590) || fail "no CPU panel the second time"
shown=$(xdotool search --onlyvisible --classname pellwick 2>/dev/null | wc -l)
click_in "$panel" 390 567
# The menu is a window of its own over the panel.
for _ in $(seq 1 50); do [ "$(xdotool search --onlyvisible --classname pellwick 2>/dev/null | wc -l)" -gt "$shown" ] && break; sleep 0.1; done
[ "$(xdotool search --onlyvisible --classname pellwick 2>/dev/null | wc -l)" -gt "$shown" ] || fail "the panel's menu did not open"
shot 07-panel-menu
xdotool key Down Down Return
welcome=$(wait_window 520 560) || fail "the menu item did not bring the welcome window back"
shot 08-welcome-again
xdotool windowactivate --sync "$welcome" key Escape
wait_gone 520 560 || fail "Escape did not close the welcome window"

kill -TERM "$pid"; wait "$pid"; pid=""

# A later start shows no welcome window.
"$program" >"$PELLWICK_SESSION_DIR/e2e-2.log" 2>&1 &
pid=$!
# Started once it listens for later starts and shows its tray icon; a welcome window would
# come with the start, so none for two seconds after it is none at all.
for _ in $(seq 1 100); do
  [ -S "$XDG_RUNTIME_DIR/pellwick.sock" ] && [ -n "$(xdotool search --onlyvisible --classname pellwick 2>/dev/null)" ] && break
  sleep 0.1
done
for _ in $(seq 1 20); do
  window_of_size 520 560 >/dev/null && fail "the welcome window came back at a later start"
  sleep 0.1
done
kill -TERM "$pid"; wait "$pid"
rm -f "$shots/.probe.png" "$shots/.before.png" "$shots/.now.png"
echo "settings e2e ($language): ok"

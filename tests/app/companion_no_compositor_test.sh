#!/usr/bin/env bash
# The floating companion on a desktop without a compositor, where her window is cut to what she
# draws: her first-start bubble shows at once, a pat's bubble is on screen within 100 ms and
# stays for its whole time, the CPU badge and the drag handle show while the pointer rests on
# her and leave (with the cut) when it goes, no pure-black pixel shows in her window while
# bubbles come and go, and the gift button draws the program's gift picture. Screenshots go to
# the shots folder.
# Usage (inside scripts/desktop-session.sh --no-compositor):
#   companion_no_compositor_test.sh <path to pellwick> <path to pellwick_screen_probe> [shots folder]
set -u
. "$(dirname "$0")/e2e_common.sh"
. "$(dirname "$0")/e2e_companion.sh"
program="$1"
probe="$2"
shots="${3:-$PELLWICK_SESSION_DIR/shots}"
mkdir -p "$shots"
e2e_out="$shots"
background="3a7bd5"
speech="fff8e7"    # the bubble's fill
lavender="ddd1ef"  # the badge's fill
edge="8a7e9e"      # the drag handle, drawn solid here
xsetroot -solid "#$background"
if xwininfo -root -tree | grep -q '"xcompmgr"'; then fail "a compositor runs: start the session with --no-compositor"; fi
for _ in $(seq 1 50); do
  xprop -root _NET_WORKAREA 2>/dev/null | grep -qv ', 900$' && xprop -root _NET_WORKAREA | grep -q '=' && break
  sleep 0.1
done

# The probe's report: when the watched colour came ("present") and went ("absent").
first_at() { awk -v s="$2" '$2 == s { print $1; exit }' <<<"$1"; }
changes() { grep -c -E ' (present|absent)$' <<<"$1"; }
black_of() { awk '$1 == "frames" { print $4 }' <<<"$1"; }

start
geometry
bubble=("$X" "$((Y + 2))" "$WIDTH" 26)

# Her first-start line ("Click me") is on screen while she is, from the start.
report=$("$probe" "${bubble[@]}" "$speech" 40 1500)
at=$(first_at "$report" present)
[ -n "$at" ] && [ "$at" -le 1000 ] && [ "$(changes "$report")" -eq $(( at == 0 ? 1 : 2 )) ] \
  || fail "her first-start bubble: $(tr '\n' ' ' <<<"$report")"
import -window root "$shots/no-compositor-hint.png"

# A click on her takes the hint away and opens the CPU panel; a second click closes it.
xdotool mousemove $((X + 90)) $((Y + 120)) click 1
sleep 1
xdotool mousemove $((X + 90)) $((Y + 120)) click 1
sleep 0.5

# A pat: her bubble is on screen within 100 ms of the menu's "Pat" (the moment the menu
# closes on it) and stays for the line's four seconds (or longer, when another line follows);
# nothing in her window is pure black meanwhile, the menu leaving included.
pat() {
  xdotool mousemove $((X + 90)) $((Y + 120)) click 3
  sleep 0.8
  xdotool key Down; sleep 0.1; xdotool key Down; sleep 0.1
  "$probe" "${bubble[@]}" "$speech" 40 4800 --wait-absent 20000 --black "$X" "$Y" "$WIDTH" "$HEIGHT" --unmaps \
    -- xdotool key Return
}
for round in 1 2 3; do
  report=$(pat)
  echo "pat $round: $(tr '\n' ' ' <<<"$report")"
  picked=$(first_at "$report" unmap)
  came=$(first_at "$report" present)
  went=$(awk -v c="${came:-0}" '$2 == "absent" && $1 > c { print $1; exit }' <<<"$report")
  [ "$(sed -n 1p <<<"$report" | awk '{ print $2 }')" = absent ] || fail "pat $round: a bubble was up before the pat: $report"
  [ -n "$picked" ] || fail "pat $round: the menu did not close: $report"
  [ -n "$came" ] && [ $((came - picked)) -le 100 ] || fail "pat $round: the bubble came ${came:-never} ms after the start, the menu closed after $picked: $report"
  [ -z "$went" ] || [ $((went - came)) -ge 3800 ] || fail "pat $round: the bubble left after $((went - came)) ms, before its four seconds: $report"
  [ "$(black_of "$report")" -eq 0 ] || fail "pat $round: pure-black pixels in her window: $report"
done

# One more pat, photographed while its bubble is up, away from the measured ones; then the
# line's four seconds go by.
xdotool mousemove $((X + 90)) $((Y + 120)) click 3
sleep 0.8
xdotool key Down; sleep 0.1; xdotool key Down; sleep 0.1; xdotool key Return
sleep 1
import -window root "$shots/no-compositor-bubble.png"
sleep 4.5

# The badge and the drag handle while the pointer rests on her, and gone with the cut once it
# leaves.
badge=("$((X + 30))" "$((Y + 186))" 120 24)
xdotool mousemove 5 5
report=$("$probe" "${badge[@]}" "$lavender" 30 1500 --wait-absent 5000 -- xdotool mousemove $((X + 90)) $((Y + 120)))
echo "badge in: $(tr '\n' ' ' <<<"$report")"
at=$(first_at "$report" present)
[ -n "$at" ] && [ "$(changes "$report")" -eq 2 ] || fail "no badge while the pointer rests on her: $report"
[ "$(black_of "$report")" -eq 0 ] || fail "pure-black pixels in the badge: $report"
got=$(pixel $((X + 90)) $((Y + 226))); [ "$got" = "$edge" ] || fail "no drag handle while the pointer rests on her (#$got at $((X + 90)),$((Y + 226)))"
import -window root "$shots/no-compositor-badge.png"
report=$("$probe" "${badge[@]}" "$lavender" 30 1500 -- xdotool mousemove 5 5)
echo "badge out: $(tr '\n' ' ' <<<"$report")"
at=$(first_at "$report" absent)
[ -n "$at" ] && [ "$(changes "$report")" -eq 2 ] || fail "the badge stayed after the pointer left: $report"
[ "$(pixel $((X + 90)) $((Y + 198)))" = "$background" ] || fail "the badge's place is not the desktop once the pointer left"
[ "$(pixel $((X + 90)) $((Y + 226)))" = "$background" ] || fail "the drag handle stayed once the pointer left"
got=$(pointer_window $((X + 90)) $((Y + 198)))
is_hers "$got" && fail "the badge's place still takes the pointer once it went"
xdotool mousemove 5 5
stop

# A waiting gift: the button at her side draws the program's gift picture.
file="$XDG_CONFIG_HOME/pellwick/defaults.json"
python3 - "$file" <<'EOF' || fail "could not put a gift in the settings"
import base64, json, sys
path = sys.argv[1]
with open(path) as f:
    settings = json.load(f)
values = settings["values"]
state = json.loads(base64.b64decode(values["vessaGifts_v1"]["data"]))
state["pending"] = [{"itemID": "outfit.lace", "tier": 1}]
values["vessaGifts_v1"] = {"data": base64.b64encode(json.dumps(state).encode()).decode()}
with open(path, "w") as f:
    json.dump(settings, f)
EOF
start
geometry
# (centre x = W/2 - w/2 + 4 = 32 and y = h * 0.62 + 36, about 128, at scale 1)
gx=$((X + 32)); gy=$((Y + 128))
for _ in $(seq 1 50); do [ "$(pixel "$gx" "$gy")" != "$background" ] && break; sleep 0.1; done
sleep 0.3
import -window root -crop "28x28+$((gx - 14))+$((gy - 14))" "$shots/no-compositor-gift.png"
import -window root "$shots/no-compositor-gift-screen.png"
# Its pixels: the symbol's accent on the speech fill, the two bars of the old glyph gone (the
# picture's box is open at the middle of its lower half, where the old glyph's ribbon was).
accent=$(convert "$shots/no-compositor-gift.png" txt:- | grep -ci '#6B4CAC')
[ "$accent" -ge 40 ] || fail "the gift button shows $accent pixels of the accent colour"
stop
echo "companion without a compositor: ok"

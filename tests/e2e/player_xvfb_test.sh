#!/usr/bin/env bash
# The player window in a real X server: it opens on a script over the demo terrain, shows a rendered
# view, and space (play) and the right arrow key (next frame) change the frame it shows, which its
# title names.
# Usage (inside xvfb-run): player_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
mkdir -p "$out"

script="$out/flight.srp"
{
  printf '[Path Parameters]\nPathType=Flight\n[Path Data]\n'
  for m in $(seq 0 59); do
    printf 'FRAME-%d=%d:1500:10000:%d:900:4000:0:0:0\n' "$m" $((2000 + 60 * m)) $((5000 + 60 * m))
  done
} >"$script"

"$HOST" play "$script" --window --size 480x270 &
pid=$!
window=""
for _ in $(seq 1 150); do
  window=$(xdotool search --name "flight.srp - frame" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAILED: the player window did not appear"
  kill "$pid" 2>/dev/null || true
  exit 1
fi
frame() { xdotool getwindowname "$window" | sed -nE 's/.* - frame ([0-9]+) - .*/\1/p'; }
failed=0
sleep 1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
import -window root "$out/player.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
first=$(frame)
[ "$first" = "0" ] || { echo "FAILED: the window opened at frame '$first', not 0"; failed=1; }

# The view is a rendering, not an empty widget: the window's pixels hold many colours.
colours=$(convert "$out/player.png" -crop "400x200+$((X + 20))+$((Y + 20))" +repage -format %k info:)
echo "view: $colours colours"
[ "$colours" -ge 200 ] || { echo "FAILED: the view shows only $colours colours"; failed=1; }

xdotool key Right
sleep 0.5
stepped=$(frame)
[ "$stepped" = "1" ] || { echo "FAILED: the right arrow key gave frame '$stepped', not 1"; failed=1; }

xdotool key space
sleep 1
playing=$(frame)
echo "frames: $first, then $stepped after Right, $playing a second after space"
[ -n "$playing" ] && [ "$playing" -gt 1 ] || { echo "FAILED: space did not play (frame '$playing')"; failed=1; }
xdotool key space
sleep 0.3
paused=$(frame)
sleep 0.5
[ "$(frame)" = "$paused" ] || { echo "FAILED: space again did not pause"; failed=1; }
xdotool key Left
sleep 0.3
[ "$(frame)" = "$((paused - 1))" ] || { echo "FAILED: the left arrow key did not step back from $paused"; failed=1; }

xdotool key Escape
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "FAILED: terrain-host ended with exit code $status"; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# The player window in a real X server: it opens on a script over the demo terrain, shows a rendered
# view, and space (play) and the right arrow key (next frame) change the frame it shows, which its
# title names.
# Usage (inside an X server, see tests/support/with-xvfb.sh): player_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"

play_flight_in_window 60 --size 480x270
frame_is() { [ "$(frame)" = "$1" ]; }
frame_beyond() { local now; now=$(frame); [ -n "$now" ] && [ "$now" -gt "$1" ]; }
# The frame shown has stayed the same for half a second.
frame_still() {
  local before
  before=$(frame)
  sleep 0.5
  [ "$(frame)" = "$before" ]
}
failed=0
xdotool windowactivate --sync "$PLAYER" >/dev/null 2>&1 || xdotool windowfocus --sync "$PLAYER"
wait_until "the player window to take the keyboard focus" focused_on "$PLAYER"
screenshot "$out/player.png"
eval "$(xdotool getwindowgeometry --shell "$PLAYER")"
first=$(frame)
[ "$first" = "0" ] || { echo "FAILED: the window opened at frame '$first', not 0"; failed=1; }

# The view is a rendering, not an empty widget: the window's pixels hold many colours.
colours=$(convert "$out/player.png" -crop "400x200+$((X + 20))+$((Y + 20))" +repage -format %k info:)
echo "view: $colours colours"
[ "$colours" -ge 200 ] || { echo "FAILED: the view shows only $colours colours"; failed=1; }

xdotool key Right
wait_until "the right arrow key to show frame 1" frame_is 1
stepped=$(frame)

xdotool key space
wait_until "space to play on beyond frame 1" frame_beyond 1
playing=$(frame)
echo "frames: $first, then $stepped after Right, $playing after space"
xdotool key space
wait_until "space again to pause" frame_still
paused=$(frame)
if [ "$paused" -gt 0 ]; then
  xdotool key Left
  wait_until "the left arrow key to step back from frame $paused" frame_is $((paused - 1))
fi

xdotool key Escape
wait_until "terrain-host to end after Escape" host_ended
status=0
wait "$HOST_PID" || status=$?
[ "$status" -eq 0 ] || { echo "FAILED: terrain-host ended with exit code $status"; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

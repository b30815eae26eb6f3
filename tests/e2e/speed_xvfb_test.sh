#!/usr/bin/env bash
# The Speed box in a real X server: a speed typed in lower case stays as typed when the focus leaves,
# so "fast" gives 50 frames per span (only "Fast" gives 20). Four points clicked on the demo
# terrain, "fast" typed, Enter (which presses no button), Tab, Generate, Save Script through the
# file dialog; the saved file must hold Speed=fast and the 50 frames of the one span.
# Usage (inside an X server, see tests/support/with-xvfb.sh): speed_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
rm -rf "$out"
mkdir -p "$out"
script="$out/typed speed.srp"

start_dialog
click_four_points

# Speed: Path Parameters at (336, 96), the box at (88, 78) in it, 81 x 21.
click_at $((336 + 88 + 30)) $((96 + 78 + 10))
settle
xdotool key ctrl+a
xdotool type --delay 50 "fast"
# Enter in the box presses no button (Save Script is enabled by now), then the focus leaves.
xdotool key Return
settle
if xdotool search --onlyvisible --name "^Save" >/dev/null 2>&1; then
  echo "FAILED: Enter in the Speed box opened the save dialog"
  kill "$HOST_PID" 2>/dev/null || true
  exit 1
fi
xdotool key Tab
screenshot "$out/typed.png"

click_at $((336 + 40)) $((240 + 12))  # Generate
save_as "$script"
screenshot "$out/saved.png"

failed=0
if [ ! -s "$script" ]; then
  echo "FAILED: nothing was saved"
  failed=1
else
  speed=$(sed -n 's/^Speed=//p' "$script" | tr -d '\r')
  frames=$(awk '/^\[Path Data\]/ { on = 1; next } /^\[/ { on = 0 } on && /^FRAME-[0-9]+=/ { n++ } END { print n + 0 }' "$script")
  last=$(sed -n 's/^\(FRAME-[0-9]*\)=.*/\1/p' "$script" | tail -n 1)
  echo "saved: Speed=$speed, $frames frames, the last $last"
  [ "$speed" = "fast" ] || { echo "FAILED: Speed is '$speed', not 'fast' as typed"; failed=1; }
  [ "$frames" -eq 50 ] || { echo "FAILED: $frames frames, not the 50 of one span at 'fast'"; failed=1; }
  [ "$last" = "FRAME-49" ] || { echo "FAILED: the last frame is $last"; failed=1; }
fi

close_and_expect_success
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

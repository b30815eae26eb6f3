#!/usr/bin/env bash
# Where the live preview stands on a screen with too little room beside the dialog (1280x1024, the
# dialog centred): clear of the whole dialog, so its buttons (Load, Save, Close) stay in view and
# take clicks; Close then ends the host with 0.
# Usage (inside an X server, see tests/support/with-xvfb.sh): preview_placement_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
preview_work_folder

start_dialog --preview 2>"$out/stderr"
dialog_x=$X dialog_y=$Y dialog_width=$WIDTH dialog_height=$HEIGHT
# The preview plays: waits for drawing to end look at the dialog's part of the screen only.
SETTLE_REGION="${WIDTH}x$HEIGHT+$X+$Y"
click_four_points
click_at $((336 + 40)) $((240 + 12)) # Generate
sleep 0.5
save_as "$work/first.srp"
preview=""
preview_shows() {
  host_alive_or_exit
  preview=$(visible_window "^first.srp - frame [0-9]+ - terrain-host preview")
  [ -n "$preview" ]
}
wait_until "the preview of first.srp" preview_shows
settle
screenshot_now "$out/screen.png"

eval "$(xdotool getwindowgeometry --shell "$preview")"
echo "dialog at $dialog_x,$dialog_y, ${dialog_width}x$dialog_height; preview at $X,$Y, ${WIDTH}x$HEIGHT"
apart=0
[ "$X" -ge $((dialog_x + dialog_width)) ] || [ $((X + WIDTH)) -le "$dialog_x" ] ||
  [ "$Y" -ge $((dialog_y + dialog_height)) ] || [ $((Y + HEIGHT)) -le "$dialog_y" ] || apart=1
[ "$apart" -eq 0 ] || fail "the preview covers part of the dialog"
[ $((X + WIDTH)) -le 1280 ] && [ $((Y + HEIGHT)) -le 1024 ] || fail "the preview goes off the screen"

X=$dialog_x Y=$dialog_y
close_and_expect_success
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

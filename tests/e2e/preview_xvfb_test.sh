#!/usr/bin/env bash
# The live preview in a real X server: `terrain-host --preview` is run in a folder of its own; a flight
# drawn and saved there through Save Script appears, playing, in a player window beside the dialog,
# which stays open; the preview takes keys (Home shows frame 0, paused, pixel for pixel as `play --out`
# renders it); a second save under another name is shown in its place; a broken script and a partial
# one written there leave the host running and the flight shown, and the partial script is shown once
# it is written whole (in place, as an editor writes). Closing the dialog ends the host with 0.
# Usage (inside an X server, see tests/support/with-xvfb.sh): preview_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
preview_work_folder

start_dialog --preview 2>"$out/stderr"
dialog_x=$X dialog_y=$Y dialog_width=$WIDTH
# The preview plays beside the dialog: waits for drawing to end look at the dialog's part of the screen.
SETTLE_REGION="${WIDTH}x$HEIGHT+$X+$Y"
click_four_points
click_at $((336 + 40)) $((240 + 12)) # Generate
sleep 0.5

preview=""
preview_shows() {
  host_alive_or_exit
  preview=$(visible_window "^$1 - frame [0-9]+ - terrain-host preview")
  [ -n "$preview" ]
}
frame() { frame_of "$preview"; }
frame_beyond() { local now; now=$(frame); [ -n "$now" ] && [ "$now" -gt "$1" ]; }
frame_is() { [ "$(frame)" = "$1" ]; }

save_as "$work/first.srp"
wait_until "the preview of first.srp" preview_shows first.srp
echo "the preview was there $((($(date +%s%N) - $(date -r "$work/first.srp" +%s%N)) / 1000000)) ms after the save"
wait_until "the preview to play on" frame_beyond 0
dialog_found || fail "the dialog closed"

eval "$(xdotool getwindowgeometry --shell "$preview")"
echo "dialog at $dialog_x,$dialog_y, ${dialog_width} wide; preview at $X,$Y, ${WIDTH}x$HEIGHT"
[ "$X" -ge $((dialog_x + dialog_width)) ] || fail "the preview is not beside the dialog (at $X)"
[ "$Y" = "$dialog_y" ] || fail "the preview's top is not level with the dialog's"

# The preview takes keys while the dialog is open: Home pauses at the first frame, shown in full.
xdotool windowfocus --sync "$preview"
wait_until "the preview to take the keyboard focus" focused_on "$preview"
xdotool key Home
wait_until "Home to show frame 0" frame_is 0
# Paused there: half a second later still frame 0 (playing goes round through 0 as well).
frame_stays() { local before; before=$(frame); sleep 0.5; [ "$(frame)" = "$before" ]; }
frame_stays || fail "Home did not pause the preview: its keys do not reach it"
screenshot "$out/first.png"
measure_frame "$out/first.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "frame shown: ${IMAGE_WIDTH}x$IMAGE_HEIGHT at $IMAGE_LEFT,$IMAGE_TOP"
shows_frame_of "$out/first.png" "$work/first.srp" 0 "$out/first" || fail "the preview does not show first.srp"

# Back to the dialog: a fifth point, a save under another name.
eval "$(xdotool getwindowgeometry --shell "$(visible_window "^Script Generator v0.5 Beta$")")"
xdotool windowfocus --sync "$(visible_window "^Script Generator v0.5 Beta$")"
click_at $((8 + 160)) $((48 + 120))
sleep 0.3
save_as "$work/second.srp"
wait_until "the preview of second.srp" preview_shows second.srp
dialog_found || fail "the dialog closed"

# A broken script and a partial one: reported, nothing else changes.
reported() { [ "$(grep -c '^terrain-host: preview: ' "$out/stderr")" -ge "$1" ]; }
printf '[Path Data]\nFRAME-0=1:2:3\n' >"$work/broken.srp"
wait_until "the broken script to be reported" reported 1
head -c 300 "$work/second.srp" >"$work/partial.srp"
wait_until "the partial script to be reported" reported 2
host_alive_or_exit
preview_shows second.srp || fail "the preview stopped showing second.srp"
cat "$work/second.srp" >"$work/partial.srp"
wait_until "the partial script, written whole, to be shown" preview_shows partial.srp
screenshot "$out/partial.png"
echo "reported: $(grep '^terrain-host: preview: ' "$out/stderr" | tr '\n' ' ')"

eval "$(xdotool getwindowgeometry --shell "$(visible_window "^Script Generator v0.5 Beta$")")"
close_and_expect_success
window_gone "terrain-host preview" || fail "the preview outlived the dialog"
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

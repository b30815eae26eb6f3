#!/usr/bin/env bash
# The live preview shows the film: `terrain-host --preview --colours natural` in a folder of its own;
# a script holding only a film recipe is saved over from the dialog (which keeps the recipe), and the
# preview plays the film the recipe makes: its title gives the film's frame count (as retime counts
# the recipe's frames) and its length, and frame 0, paused, is pixel for pixel frame 0 of
# `terrain-host film` with the same look.
# Usage (inside an X server, see tests/support/with-xvfb.sh): preview_film_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
preview_work_folder

start_dialog --preview --colours natural 2>"$out/stderr"
SETTLE_REGION="${WIDTH}x$HEIGHT+$X+$Y"
click_four_points
click_at $((336 + 40)) $((240 + 12)) # Generate
sleep 0.5

printf '[Film]\nspeed=500\nfps=12\nease=1\nterrain-follow=300\nsize=480x270\n' >"$work/film.srp"
save_as "$work/film.srp"
grep -q '^speed=500$' "$work/film.srp" || fail "the dialog's save lost the recipe"
count=$("$HOST" retime "$work/film.srp" --out "$out/timed.srp" | sed -nE 's/^[^:]*: ([0-9]+) frames at 12 a second.*/\1/p')
[ -n "$count" ] || fail "retime did not time the recipe's flight"
echo "the recipe's film has $count frames"

preview=""
film_shown() {
  host_alive_or_exit
  preview=$(visible_window "^film.srp - frame [0-9]+ - terrain-host preview - the film: $count frames, [0-9.]+ s at 12 frames/s")
  [ -n "$preview" ]
}
wait_until "the preview of the film" film_shown
echo "the film was shown $((($(date +%s%N) - $(date -r "$work/film.srp" +%s%N)) / 1000000)) ms after the save"
echo "title: $(xdotool getwindowname "$preview")"

eval "$(xdotool getwindowgeometry --shell "$preview")"
xdotool windowfocus --sync "$preview"
wait_until "the preview to take the keyboard focus" focused_on "$preview"
xdotool key Home
frame_is_zero() { [ "$(frame_of "$preview")" = 0 ]; }
wait_until "Home to show frame 0" frame_is_zero
sleep 0.5
screenshot "$out/film.png"
measure_frame "$out/film.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "frame shown: ${IMAGE_WIDTH}x$IMAGE_HEIGHT at $IMAGE_LEFT,$IMAGE_TOP"
# The view keeps the recipe's 16:9 within a pixel.
[ $((IMAGE_WIDTH * 270 / 480 - IMAGE_HEIGHT)) -le 1 ] && [ $((IMAGE_HEIGHT - IMAGE_WIDTH * 270 / 480)) -le 1 ] ||
  fail "the view does not keep the recipe's size's ratio"
"$HOST" film "$work/film.srp" --colours natural --out "$out/film" --size "${IMAGE_WIDTH}x$IMAGE_HEIGHT" \
  --frames 0-0 >/dev/null
convert "$out/film.png" -crop "${IMAGE_WIDTH}x$IMAGE_HEIGHT+$IMAGE_LEFT+$IMAGE_TOP" +repage "$out/film/shown.png"
differ=$(compare -metric AE "$out/film/shown.png" "$out/film/frame-0000.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "$differ pixels of the frame shown differ from film's frame 0"

eval "$(xdotool getwindowgeometry --shell "$(visible_window "^Script Generator v0.5 Beta$")")"
close_and_expect_success
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

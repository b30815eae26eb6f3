#!/usr/bin/env bash
# The player window's view and slider in a real X server: the view keeps the frames' ratio (--size
# 400x300) with black bars beside it in a wide window and above and below it in a tall one, and shows
# the paused frame pixel for pixel as `play --out` renders it at that size; a click on the slider goes
# to the frame under the pointer, not a page step of 10 towards it.
# Usage (inside an X server, see tests/support/with-xvfb.sh): player_view_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"

play_flight_in_window 61 --size 400x300
frame_is_not() { [ "$(frame)" != "$1" ]; }
failed=0

# Measures the view in a window of $1 x $2 (see measure_frame in lib.sh).
measure_view() {
  xdotool windowsize "$PLAYER" "$1" "$2"
  wait_until "the window to take the size $1 x $2" window_sized "$1" "$2"
  screenshot "$out/view-$1x$2.png"
  measure_frame "$out/view-$1x$2.png" "$X" "$Y" "$1" "$2"
  echo "window $1x$2: frame ${IMAGE_WIDTH}x$IMAGE_HEIGHT at $IMAGE_LEFT,$IMAGE_TOP;" \
    "bars left $BAR_LEFT, right $BAR_RIGHT, top $BAR_TOP, bottom $BAR_BOTTOM"
}
window_sized() {
  eval "$(xdotool getwindowgeometry --shell "$PLAYER")"
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}

# The frame has the ratio 4:3 to a pixel, the bars on either side agree to a pixel, and the paused
# frame on the screen is the frame `play --out` renders at that size.
check_view() {
  local name=$1 width=$IMAGE_WIDTH height=$IMAGE_HEIGHT
  [ $((width * 3 - height * 4)) -le 4 ] && [ $((height * 4 - width * 3)) -le 4 ] ||
    fail "$name: the frame is ${width}x$height, not 4:3"
  [ $((BAR_LEFT - BAR_RIGHT)) -le 1 ] && [ $((BAR_RIGHT - BAR_LEFT)) -le 1 ] ||
    fail "$name: bars of $BAR_LEFT and $BAR_RIGHT beside the frame"
  [ $((BAR_TOP - BAR_BOTTOM)) -le 1 ] && [ $((BAR_BOTTOM - BAR_TOP)) -le 1 ] ||
    fail "$name: bars of $BAR_TOP and $BAR_BOTTOM above and below the frame"
  shows_frame_of "$out/view-$2.png" "$SCRIPT" 0 "$out/$name" || fail "$name: not the paused frame"
}

eval "$(xdotool getwindowgeometry --shell "$PLAYER")"
measure_view 1000 420
check_view wide 1000x420
[ "$BAR_LEFT" -ge 50 ] && [ "$BAR_TOP" -eq 0 ] || fail "wide: the bars are not beside the frame"
measure_view 520 700
check_view tall 520x700
[ "$BAR_TOP" -ge 50 ] && [ "$BAR_LEFT" -eq 0 ] || fail "tall: the bars are not above and below the frame"

# The slider: its groove is the longest stretch of one colour in a row of the controls, to the right
# of the handle, which stands at frame 0 at the groove's left end.
measure_view 900 420
shot=$out/view-900x420.png
bg=$(line_colours "$shot" 1 1 $((X + 2)) $((Y + 2)))
groove_row="" groove_start=0 groove_end=0
for y in $(seq $((HEIGHT - 40)) $((HEIGHT - 1))); do
  read -r start end < <(line_colours "$shot" "$WIDTH" 1 "$X" $((Y + y)) | awk -v bg="$bg" '
    { c = $1; if (c == prev && c != bg) run++; else { run = 1; first = NR - 1 }
      if (run > best) { best = run; bestFirst = first; bestLast = NR - 1 }; prev = c }
    END { print bestFirst, bestLast }')
  if [ $((end - start)) -gt $((WIDTH / 2)) ]; then
    groove_row=$y groove_start=$start groove_end=$end
    break
  fi
done
[ -n "$groove_row" ] || { echo "FAILED: no slider groove found"; kill "$HOST_PID"; exit 1; }
# The handle's centre runs from about half a handle (8 pixels) left of the stretch's start at frame 0
# to half a handle inside its end at frame 60.
first=$((groove_start - 8)) last=$((groove_end - 8))
echo "slider: groove row $groove_row, frame 0 at $first, frame 60 at $last"
click_slider() { xdotool mousemove $((X + $1)) $((Y + groove_row)) click 1; }
for target in 45 12 60 31; do
  before=$(frame)
  click_slider $((first + (last - first) * target / 60))
  wait_until "a click on the slider to leave frame $before" frame_is_not "$before"
  now=$(frame)
  echo "click at frame $target's place: frame $now (from $before)"
  [ $((now - target)) -le 1 ] && [ $((target - now)) -le 1 ] || fail "a click at frame $target's place went to $now"
done

xdotool windowactivate --sync "$PLAYER" >/dev/null 2>&1 || xdotool windowfocus --sync "$PLAYER"
wait_until "the player window to take the keyboard focus" focused_on "$PLAYER"
xdotool key Escape
wait_until "terrain-host to end after Escape" host_ended
status=0
wait "$HOST_PID" || status=$?
[ "$status" -eq 0 ] || fail "terrain-host ended with exit code $status"
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

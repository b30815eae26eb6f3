#!/usr/bin/env bash
# The plan-view editor in a real X server: four points clicked on the demo terrain, two view points
# pulled aside with the right button and one control point dragged with the left. The screenshot
# must show the inverted squares and lines of the overlay and both generated curves.
# Usage (inside an X server, see tests/support/with-xvfb.sh): plan_view_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$out"

# The demo terrain's map is 321 x 241 pixels, centred in the plan-view frame at (8, 48).
PLAN_LEFT=8 PLAN_TOP=48 PLAN_W=321 PLAN_H=241

# Every pixel of the plan view as "x y r g b" lines (plan-view coordinates).
plan_pixels() {
  convert "$1" -crop "${PLAN_W}x${PLAN_H}+$((X + PLAN_LEFT))+$((Y + PLAN_TOP))" +repage -depth 8 txt:- |
    sed -nE 's/^([0-9]+),([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4 \5/p'
}

move_to() { xdotool mousemove $((X + PLAN_LEFT + $1)) $((Y + PLAN_TOP + $2)); }
# A press at the first point, moves through the rest, the release at the last; $1 is the button.
drag() {
  local button=$1
  shift
  move_to "$1" "$2"
  xdotool mousedown "$button"
  shift 2
  while [ $# -ge 2 ]; do
    sleep 0.05
    move_to "$1" "$2"
    shift 2
  done
  sleep 0.1
  xdotool mouseup "$button"
  sleep 0.3
}

start_dialog
screenshot "$out/before.png"
plan_pixels "$out/before.png" >"$out/before.txt"

for point in "60 60" "260 50" "270 190" "70 200"; do
  drag 1 $point
done
drag 3 260 50 240 70 220 100 200 120    # view point 2 away from its control point
drag 3 70 200 90 170 110 140 130 120    # view point 4 likewise
screenshot "$out/before_drag.png"
plan_pixels "$out/before_drag.png" >"$out/before_drag.txt"
drag 1 270 190 262 185 250 176 240 170  # control point 3, its view point following

screenshot "$out/after.png"
plan_pixels "$out/after.png" >"$out/after.txt"

# Checks on the two pixel lists; awk prints one line per failure and a summary line.
# Right of the new camera curve, where the one generated before the last drag ran.
stale_box='$1 >= 248 && $1 <= 260 && $2 >= 100 && $2 <= 135 && $3 == 128 && $4 == 0 && $5 == 128'
old_curve=$(awk "$stale_box" "$out/before_drag.txt" | wc -l)
stale=$(awk "$stale_box" "$out/after.txt" | wc -l)

report=$(awk -v old_curve="$old_curve" -v stale="$stale" '
  NR == FNR { before[$1 " " $2] = $3 " " $4 " " $5; next }
  {
    key = $1 " " $2
    after[key] = $3 " " $4 " " $5
    if ($3 == 128 && $4 == 0 && $5 == 128) purple++
    if ($3 == 255 && $4 == 0 && $5 == 255) fuchsia++
  }
  function curve(k,   c) { split(after[k], c, " "); return c[2] == 0 && c[1] == c[3] && (c[1] == 128 || c[1] == 255) }
  function inverted(k,   a, b) {
    split(before[k], b, " "); split(after[k], a, " ")
    return a[1] + b[1] == 255 && a[2] + b[2] == 255 && a[3] + b[3] == 255
  }
  function same(k) { return before[k] == after[k] }
  # Outline pixels of the square of a control point at (px, pz): inverted ones, unchanged ones,
  # and those a curve covers.
  function square(px, pz, what,   x, z, k, n, inv, unch) {
    n = inv = unch = 0
    for (x = px - 6; x <= px + 5; x++)
      for (z = pz - 6; z <= pz + 5; z++) {
        if (x != px - 6 && x != px + 5 && z != pz - 6 && z != pz + 5) continue
        k = x " " z
        if (curve(k)) continue
        n++; inv += inverted(k); unch += same(k)
      }
    return what == "inverted" ? inv / n : unch / n
  }
  # Whether a pixel within one of (x, z) is inverted: the line through there is drawn.
  function line_near(x, z,   dx, dz) {
    for (dx = -1; dx <= 1; dx++) for (dz = -1; dz <= 1; dz++) if (inverted((x + dx) " " (z + dz))) return 1
    return 0
  }
  END {
    fails = 0
    if (purple < 100) { print "FAILED: only " purple " purple pixels (camera curve)"; fails++ }
    if (fuchsia < 100) { print "FAILED: only " fuchsia " fuchsia pixels (target curve)"; fails++ }
    split("60 60 260 50 240 170 70 200", p, " ")
    for (i = 1; i <= 8; i += 2) {
      share = square(p[i], p[i + 1], "inverted")
      if (share < 0.8) { printf "FAILED: square at %d,%d only %.0f%% inverted\n", p[i], p[i + 1], 100 * share; fails++ }
    }
    share = square(270, 190, "unchanged")
    if (share < 0.9) { printf "FAILED: the dragged point left %.0f%% of its old square\n", 100 * (1 - share); fails++ }
    # Midpoints of the control polygon and of the two view lines.
    split("160 55 250 110 155 185 230 85 100 160", m, " ")
    for (i = 1; i <= 10; i += 2)
      if (!line_near(m[i], m[i + 1])) { print "FAILED: no line through " m[i] "," m[i + 1]; fails++ }
    if (old_curve < 10) { print "FAILED: no camera curve where the drag should later remove it"; fails++ }
    if (stale > 0) { print "FAILED: " stale " pixels of the previous camera curve still show"; fails++ }
    print "SUMMARY " purple " purple, " fuchsia " fuchsia, " fails " failures"
  }' "$out/before.txt" "$out/after.txt")
echo "$report"

close_and_expect_success
if echo "$report" | grep -q '^FAILED'; then exit 1; fi
echo "1 passed, 0 failed"

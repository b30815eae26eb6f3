#!/usr/bin/env bash
# terrain-host on its demo terrain in a real X server: the dialog appears, its plan view shows the
# colour map, and closing it ends the host with exit code 0.
# Usage (inside an X server, see tests/support/with-xvfb.sh): dialog_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
mkdir -p "$out"

start_dialog
shot="$out/dialog.png"
screenshot "$shot"

# The demo terrain is 513 x 385 cells: the map is 321 x 241 pixels, centred in the plan-view frame.
colours=$(region_colours "$shot" 321 241 $((X + 8)) $((Y + 48)))
distinct=$(echo "$colours" | wc -l)
blue=$(echo "$colours" | awk '$4 > 200 && $2 < 80 && $3 < 120 {n += $1} END {print n + 0}')
red=$(echo "$colours" | awk '$2 > 200 && $4 < 120 && $3 < 120 {n += $1} END {print n + 0}')
green=$(echo "$colours" | awk '$3 > 200 && $2 > 120 && $2 < 230 && $4 > 120 && $4 < 230 {n += $1} END {print n + 0}')
echo "plan view: $distinct colours, $blue blue, $red red, $green pale green pixels"
failed=0
[ "$distinct" -ge 100 ] || { echo "FAILED: the plan view shows only $distinct colours"; failed=1; }
[ "$blue" -ge 500 ] || { echo "FAILED: no low (blue) ground on the map"; failed=1; }
[ "$red" -ge 500 ] || { echo "FAILED: no high (red) ground on the map"; failed=1; }
[ "$green" -ge 500 ] || { echo "FAILED: no middle (pale green) ground on the map"; failed=1; }

close_and_expect_success
[ "$failed" -eq 0 ] || exit 1
echo "1 passed, 0 failed"

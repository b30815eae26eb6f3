#!/usr/bin/env bash
# Loading scripts in a real X server, through Load Script's file dialog. A path of four points is
# drawn and generated, photographed and saved; then each broken script of the table is loaded: one
# error box must appear, and once it is closed the dialog must be pixel-identical to before and a
# save must give the same bytes as before. A sound script loaded last changes the dialog and saves
# its own path.
# Usage (inside an X server, see tests/support/with-xvfb.sh): load_xvfb_test.sh TERRAIN_HOST OUTPUT_DIR
set -euo pipefail
HOST=$1 out=$2
source "$(dirname "$0")/lib.sh"
rm -rf "$out"
mkdir -p "$out/scripts"

# A sound script of five points other than the drawn ones, and broken copies of it.
sound() {
  printf '[Path Parameters]\nPathType=Flight\nControlPointCount=5\n'
  for i in 1 2 3 4 5; do echo "Control Points$i=$((i * 40)):900:$((20 + i * 30))"; done
  for i in 1 2 3 4 5; do echo "View Points$i=$((i * 40 + 20)):900:$((i * 30))"; done
  printf 'Height=700\nMinHeight=10\nSpeed=slow\n'
}
sound >"$out/scripts/sound.srp"
broken=(wrong-type two-pieces not-a-number view-not-a-number count-33 count-below-0 missing)
sound | sed 's/^PathType=.*/PathType=flight/' >"$out/scripts/wrong-type.srp"
sound | sed 's/^Control Points3=.*/Control Points3=1:2/' >"$out/scripts/two-pieces.srp"
sound | sed 's/^Control Points2=.*/Control Points2=10:x5:20/' >"$out/scripts/not-a-number.srp"
sound | sed 's/^View Points4=.*/View Points4=1:2:abc/' >"$out/scripts/view-not-a-number.srp"
sound | sed 's/^ControlPointCount=.*/ControlPointCount=33/' >"$out/scripts/count-33.srp"
sound | sed 's/^ControlPointCount=.*/ControlPointCount=-1/' >"$out/scripts/count-below-0.srp"

# The dialog's client area into $1.
dialog_shot() {
  screenshot "$out/screen.png"
  convert "$out/screen.png" -crop "514x460+$X+$Y" +repage "$1"
}

start_dialog
click_four_points
click_at $((336 + 40)) $((240 + 12)) # Generate
sleep 0.5
save_as "$out/before.srp"
# The picture to compare with: after a Load Script left with Escape, so that the focus is the same.
click_at $((336 + 40)) $((272 + 12))
open_window=$(find_window "^Open")
[ -n "$open_window" ] || { echo "FAILED: the open dialog did not appear"; exit 1; }
wait_until "the open dialog to take the keyboard focus" focused_on "$open_window"
xdotool key Escape
wait_until "the open dialog to close" window_gone "^Open"
dialog_shot "$out/before.png"

failed=0 passed=0
for name in "${broken[@]}"; do
  load_from "$out/scripts/$name.srp"
  box=$(find_window "^Error$")
  if [ -z "$box" ]; then
    echo "FAILED: $name: no error box"
    failed=$((failed + 1))
    continue
  fi
  screenshot "$out/$name-box.png"
  xdotool key Return
  wait_until "the error box of $name to close" window_gone "^Error$"
  if dismiss_message_box; then
    echo "FAILED: $name: a second message box"
    failed=$((failed + 1))
  fi
  dialog_shot "$out/$name-after.png"
  differing=$(compare -metric AE "$out/before.png" "$out/$name-after.png" null: 2>&1 || true)
  save_as "$out/$name-after.srp"
  if [ "$differing" != 0 ]; then
    echo "FAILED: $name: $differing pixels of the dialog changed"
    failed=$((failed + 1))
  elif ! cmp -s "$out/before.srp" "$out/$name-after.srp"; then
    echo "FAILED: $name: the script saved after it differs from the one saved before"
    failed=$((failed + 1))
  else
    echo "$name: one error box; the dialog and its saved script unchanged"
    passed=$((passed + 1))
  fi
done

load_from "$out/scripts/sound.srp"
if dismiss_message_box; then
  echo "FAILED: the sound script shows a message box"
  failed=$((failed + 1))
fi
dialog_shot "$out/sound-after.png"
differing=$(compare -metric AE "$out/before.png" "$out/sound-after.png" null: 2>&1 || true)
save_as "$out/sound-after.srp"
loaded=$(sed -n '/^\[Path Parameters\]/,/^\[Path Data\]/p' "$out/sound-after.srp" | grep -v '^\[' | tr -d '\r')
if [ "$differing" = 0 ]; then
  echo "FAILED: loading the sound script left the dialog as it was"
  failed=$((failed + 1))
elif [ "$loaded" != "$(sound | grep -v '^\[')" ]; then
  echo "FAILED: the sound script's path was not saved back as loaded:"
  echo "$loaded"
  failed=$((failed + 1))
else
  echo "sound: loaded ($differing pixels changed) and saved back as it was"
  passed=$((passed + 1))
fi

close_and_expect_success
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

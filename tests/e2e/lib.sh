# Shared steps of the real-display tests: start terrain-host in the X server the test runs in, find the
# dialog, photograph regions of it, press its buttons. Source it; HOST must name terrain-host.
#
# A step waits for what it needs (a window, a file, a picture that has stopped changing) instead of
# sleeping a fixed time, so a loaded machine makes a test slower, not wrong. The limits are for a
# machine busy with other work; a wait that runs out says what it waited for.

# How long one wait may last, in seconds.
E2E_WAIT_LIMIT=${E2E_WAIT_LIMIT:-60}

# wait_until WHAT COMMAND [ARGUMENTS...]: runs the command every tenth of a second until it succeeds;
# after E2E_WAIT_LIMIT seconds fails the test, naming WHAT it waited for.
wait_until() {
  local what=$1 tries=$((E2E_WAIT_LIMIT * 10))
  shift
  while ! "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      echo "FAILED: waited $E2E_WAIT_LIMIT s for $what"
      [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
      exit 1
    fi
    sleep 0.1
  done
}

# Whether terrain-host is still running; a host that has ended ends this script at once, with its exit
# code (its own message is already on stderr).
host_alive_or_exit() {
  kill -0 "$HOST_PID" 2>/dev/null && return 0
  local status=0
  wait "$HOST_PID" || status=$?
  echo "terrain-host ended with exit code $status before its window appeared" >&2
  exit $((status == 0 ? 1 : status))
}

dialog_found() {
  host_alive_or_exit
  WINDOW=$(xdotool search --onlyvisible --name "^Script Generator v0.5 Beta$" 2>/dev/null | head -n 1 || true)
  [ -n "$WINDOW" ]
}

# Starts terrain-host with the given arguments; sets HOST_PID, WINDOW and the window's X, Y once the
# dialog is shown and drawn.
start_dialog() {
  "$HOST" "$@" &
  HOST_PID=$!
  WINDOW=""
  wait_until "the dialog to appear" dialog_found
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
  settle
}

# Screenshot of the whole screen into $1, as it is now.
screenshot_now() { import -window root "$1"; }

# What settle compares: the whole screen, or the region SETTLE_REGION ("WxH+X+Y") when set, for a test
# with something that keeps moving beside what it waits for (a player playing).
settle_shot() {
  if [ -n "${SETTLE_REGION:-}" ]; then import -window root -crop "$SETTLE_REGION" "$1"; else screenshot_now "$1"; fi
}

# Waits until the screen has stopped changing: two screenshots a fifth of a second apart agree.
settle() {
  local dir
  dir=$(mktemp -d)
  settle_shot "$dir/a.png"
  local tries=$((E2E_WAIT_LIMIT * 5))
  while :; do
    sleep 0.2
    settle_shot "$dir/b.png"
    if [ "$(compare -metric AE "$dir/a.png" "$dir/b.png" null: 2>&1 || true)" = 0 ]; then break; fi
    mv "$dir/b.png" "$dir/a.png"
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      rm -rf "$dir"
      echo "FAILED: waited $E2E_WAIT_LIMIT s for the screen to stop changing"
      exit 1
    fi
  done
  rm -rf "$dir"
}

# Screenshot of the whole screen into $1, once what was asked of the dialog so far has been drawn.
screenshot() {
  settle
  screenshot_now "$1"
}

# The distinct colours of a region: screenshot, width, height, left, top (screen pixels), one
# "count r g b" line per colour.
region_colours() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): \( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/'
}

# Clicks at a point of the dialog's client area.
click_at() { xdotool mousemove $((X + $1)) $((Y + $2)) click "${3:-1}"; }

host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }

# Presses Close and expects the host to end with exit code 0.
close_and_expect_success() {
  click_at 424 316
  wait_until "terrain-host to end after Close" host_ended
  local status=0
  wait "$HOST_PID" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: terrain-host ended with exit code $status"
    exit 1
  fi
}

# Appends four control points on the demo terrain's map (321 x 241 pixels, centred in the plan-view
# frame at (8, 48)): the smallest path that Generate makes a flight of.
click_four_points() {
  local point
  for point in "60 60" "260 50" "270 190" "70 200"; do
    set -- $point
    click_at $((8 + $1)) $((48 + $2))
    sleep 0.2
  done
}

# The first visible window whose name matches $1 now; empty if none.
visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }
window_gone() { [ -z "$(visible_window "$1")" ]; }

# Presses Return on the message box that is open, if one is, and waits until it has gone; true when
# there was one.
dismiss_message_box() {
  local pattern="^(Error|Warning|Information)$"
  [ -n "$(visible_window "$pattern")" ] || return 1
  xdotool key Return
  wait_until "the message box to close" window_gone "$pattern"
  settle
}

# The first visible window whose name matches $1, waited for up to E2E_WAIT_LIMIT seconds; empty if
# none, and a line on stderr naming what did not appear.
find_window() {
  local found="" tries=$((E2E_WAIT_LIMIT * 10))
  while [ "$tries" -gt 0 ]; do
    found=$(visible_window "$1")
    [ -n "$found" ] && break
    sleep 0.1
    tries=$((tries - 1))
  done
  [ -n "$found" ] || echo "no window named '$1' appeared within $E2E_WAIT_LIMIT s" >&2
  echo "$found"
}

# Whether the X input focus is on window $1.
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null || true)" = "$1" ]; }

# Presses a command button (left and top of it in the dialog) and types a file name into the file
# dialog it opens, whose title matches $3; Return accepts it, and the step ends when the file dialog
# has closed and the dialog has done what it does with the file.
file_dialog() {
  local left=$1 top=$2 title=$3 file=$4
  click_at $((left + 40)) $((top + 12))
  local window
  window=$(find_window "$title")
  if [ -z "$window" ]; then
    echo "FAILED: the $title dialog did not appear"
    kill "$HOST_PID" 2>/dev/null || true
    exit 1
  fi
  # The keys must reach the file dialog, not the window behind it.
  wait_until "the $title dialog to take the keyboard focus" focused_on "$window"
  settle
  xdotool key ctrl+a
  xdotool type --delay 10 "$file"
  xdotool key Return
  wait_until "the $title dialog to close" window_gone "$title"
  settle
}
# Save Script and Load Script. A save ends when the file is there.
save_as() {
  file_dialog 432 272 "^Save" "$1"
  wait_until "$1 to be saved" test -s "$1"
}
load_from() { file_dialog 336 272 "^Open" "$1"; }

# The colours of a line of the screenshot $1, one "#RRGGBB" a pixel: a row ($2 x 1 at $4, $5) or a
# column (1 x $3).
line_colours() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- | awk 'NR > 1 { print $3 }'
}

# From pixel START ($1) of a line of colours on stdin: the view is the stretch around it that is not
# the window's background $2, its bars the black at its two ends. Prints "viewStart viewEnd imageStart
# imageEnd", indices along the line.
view_along() {
  awk -v start="$1" -v bg="$2" '
    { c[NR - 1] = $1 }
    END {
      a = start; while (a > 0 && c[a - 1] != bg) a--
      b = start; while ((b + 1) in c && c[b + 1] != bg) b++
      i = a; while (i < b && c[i] == "#000000") i++
      j = b; while (j > i && c[j] == "#000000") j--
      print a, b, i, j
    }'
}

# Measures the frame shown in a player window in screenshot $1, the window at $2, $3 and $4 x $5: sets
# IMAGE_LEFT, IMAGE_TOP, IMAGE_WIDTH, IMAGE_HEIGHT (on the screen) and the black bars' sizes BAR_LEFT,
# BAR_RIGHT, BAR_TOP, BAR_BOTTOM. The view fills the window's left, above the controls.
measure_frame() {
  local shot=$1 x=$2 y=$3 width=$4 height=$5 bg row column va vb ia ib vc vd ja jb
  bg=$(line_colours "$shot" 1 1 $((x + 2)) $((y + 2)))
  # A row through the middle of the view (the controls are below it), from inside its left edge.
  row=$((y + (height - 40) / 2))
  read -r va vb ia ib < <(line_colours "$shot" "$width" 1 "$x" "$row" | view_along 20 "$bg")
  column=$((x + (ia + ib) / 2))
  read -r vc vd ja jb < <(line_colours "$shot" 1 "$height" "$column" "$y" | view_along $((row - y)) "$bg")
  IMAGE_LEFT=$((x + ia)) IMAGE_TOP=$((y + ja)) IMAGE_WIDTH=$((ib - ia + 1)) IMAGE_HEIGHT=$((jb - ja + 1))
  BAR_LEFT=$((ia - va)) BAR_RIGHT=$((vb - ib)) BAR_TOP=$((ja - vc)) BAR_BOTTOM=$((vd - jb))
}

# Whether the frame shown at IMAGE_LEFT, IMAGE_TOP (see measure_frame) in screenshot $1 is, pixel for
# pixel, frame $3 of script $2 as `play --out` renders it at that size; $4 is a folder for the files.
shows_frame_of() {
  local shot=$1 script=$2 number=$3 dir=$4 differ
  "$HOST" play "$script" --out "$dir" --size "${IMAGE_WIDTH}x$IMAGE_HEIGHT" --frames "$number-$number" >/dev/null
  convert "$shot" -crop "${IMAGE_WIDTH}x$IMAGE_HEIGHT+$IMAGE_LEFT+$IMAGE_TOP" +repage "$dir/shown.png"
  differ=$(compare -metric AE "$dir/shown.png" "$dir/$(printf 'frame-%04d.png' "$number")" null: 2>&1 || true)
  [ "$differ" = 0 ] || { echo "$differ pixels of the frame shown differ from play --out's frame $number"; return 1; }
}

# Writes a flight of $2 frames over the demo terrain to $1: the camera flies east along the south at
# 1500 m, looking north-east and down.
write_flight() {
  {
    printf '[Path Parameters]\nPathType=Flight\n[Path Data]\n'
    for m in $(seq 0 $(($2 - 1))); do
      printf 'FRAME-%d=%d:1500:10000:%d:900:4000:0:0:0\n' "$m" $((2000 + 60 * m)) $((5000 + 60 * m))
    done
  } >"$1"
}

# Starts `terrain-host play SCRIPT --window` with the further arguments; sets HOST_PID and, once the
# player window is shown, PLAYER.
start_player() {
  local name
  name=$(basename "$1")
  "$HOST" play "$@" --window &
  HOST_PID=$!
  PLAYER=""
  wait_until "the player window to appear" player_found "$name"
}
player_found() {
  host_alive_or_exit
  PLAYER=$(visible_window "^$1 - frame [0-9]+ - ")
  [ -n "$PLAYER" ]
}

# Writes a flight of $1 frames to $out/flight.srp (SCRIPT) and plays it in the player window with the
# further arguments; sets HOST_PID, and PLAYER once the window is shown.
play_flight_in_window() {
  mkdir -p "$out"
  SCRIPT=$out/flight.srp
  write_flight "$SCRIPT" "$1"
  shift
  start_player "$SCRIPT" "$@"
}

# The frame number the title of window $1 names; frame: that of PLAYER.
frame_of() { xdotool getwindowname "$1" | sed -nE 's/.* - frame ([0-9]+) - .*/\1/p'; }
frame() { frame_of "$PLAYER"; }

# preview_work_folder: makes $out/work afresh as $work, names HOST by its absolute path and changes
# into the folder, where a preview test saves its scripts; `fail` notes a failed check in `failed`.
preview_work_folder() {
  rm -rf "$out"
  work=$out/work
  mkdir -p "$work"
  HOST=$(cd "$(dirname "$HOST")" && pwd)/$(basename "$HOST")
  cd "$work"
  failed=0
}
fail() { echo "FAILED: $*"; failed=1; }

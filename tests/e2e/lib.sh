# Shared steps of the real-display tests: start terrain-host in the X server of xvfb-run, find the
# dialog, photograph regions of it, press its buttons. Source it; HOST must name terrain-host.

# Starts terrain-host with the given arguments; sets HOST_PID, WINDOW and the window's X, Y. A host
# that ends before its dialog appears (its own message already on stderr) ends this script at once,
# with the host's exit code.
start_dialog() {
  "$HOST" "$@" &
  HOST_PID=$!
  WINDOW=""
  for _ in $(seq 1 150); do
    WINDOW=$(xdotool search --name "^Script Generator v0.5 Beta$" 2>/dev/null | head -n 1 || true)
    [ -n "$WINDOW" ] && break
    if ! kill -0 "$HOST_PID" 2>/dev/null; then
      local status=0
      wait "$HOST_PID" || status=$?
      echo "terrain-host ended with exit code $status before its dialog appeared" >&2
      exit $((status == 0 ? 1 : status))
    fi
    sleep 0.1
  done
  if [ -z "$WINDOW" ]; then
    echo "FAILED: the dialog did not appear"
    kill "$HOST_PID" 2>/dev/null || true
    exit 1
  fi
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
}

# Screenshot of the whole screen into $1.
screenshot() { import -window root "$1"; }

# The distinct colours of a region: screenshot, width, height, left, top (screen pixels), one
# "count r g b" line per colour.
region_colours() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): \( *([0-9.]+), *([0-9.]+), *([0-9.]+).*/\1 \2 \3 \4/'
}

# Clicks at a point of the dialog's client area.
click_at() { xdotool mousemove $((X + $1)) $((Y + $2)) click "${3:-1}"; }

# Presses Close and expects the host to end with exit code 0.
close_and_expect_success() {
  click_at 424 316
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

# Presses Return on the message box that is open, if one is; true when there was one.
dismiss_message_box() {
  [ -n "$(xdotool search --onlyvisible --name "^(Error|Warning|Information)$" 2>/dev/null || true)" ] || return 1
  xdotool key Return
  sleep 0.5
}

# The first visible window whose name matches $1, waited for up to 15 s; empty if none.
find_window() {
  local found=""
  for _ in $(seq 1 150); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# Presses a command button (left and top of it in the dialog) and types a file name into the file
# dialog it opens, whose title matches $3; Return accepts it.
file_dialog() {
  local left=$1 top=$2 title=$3 file=$4
  click_at $((left + 40)) $((top + 12))
  if [ -z "$(find_window "$title")" ]; then
    echo "FAILED: the $title dialog did not appear"
    kill "$HOST_PID" 2>/dev/null || true
    exit 1
  fi
  sleep 0.5
  xdotool key ctrl+a
  xdotool type --delay 10 "$file"
  xdotool key Return
  sleep 0.8
}
# Save Script and Load Script.
save_as() { file_dialog 432 272 "^Save" "$1"; }
load_from() { file_dialog 336 272 "^Open" "$1"; }

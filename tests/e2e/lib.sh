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
  echo "terrain-host ended with exit code $status before its dialog appeared" >&2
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

# Waits until the screen has stopped changing: two screenshots a fifth of a second apart agree.
settle() {
  local dir
  dir=$(mktemp -d)
  screenshot_now "$dir/a.png"
  local tries=$((E2E_WAIT_LIMIT * 5))
  while :; do
    sleep 0.2
    screenshot_now "$dir/b.png"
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

#!/usr/bin/env bash
# Inside an X server: runs terrain-host, waits for the dialog, saves a screenshot, presses Close.
# Usage: show-dialog.sh HOST SCREENSHOT [host arguments...]
set -euo pipefail
host=$1 shot=$2
shift 2
"$host" "$@" &
pid=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name "^Script Generator v0.5 Beta$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "show-dialog: the dialog did not appear" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
sleep 1
import -window root "$shot"
echo "show-dialog: screenshot saved to $shot"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 424)) $((Y + 316)) click 1  # the Close button
wait "$pid"

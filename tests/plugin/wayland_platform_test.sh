#!/usr/bin/env bash
# Runs on a Wayland compositor of its own (weston, headless): a run starts Qt on Wayland when the
# session says so, when QT_QPA_PLATFORM asks for it, and when Wayland is the only display there is.
# Usage: wayland_platform_test.sh C_HOST TESTING.kpl, under hold-free-display CORVANE_FREE_DISPLAY (an X
# display that is not there)
set -euo pipefail
c_host=$1 plugin=$2
if ! command -v weston >/dev/null; then
  echo "SKIPPED: weston is not installed"
  exit 77
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=corvane-wayland-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config >"$runtime/weston.log" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 1 100); do
  [ -S "$runtime/$socket" ] && break
  sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
  echo "FAILED: weston did not start"
  cat "$runtime/weston.log"
  exit 1
fi

failed=0
run_case() {
  local name=$1
  shift
  echo "== $name"
  if ! "$c_host" platform "$plugin" wayland "$@"; then
    echo "FAILED: $name"
    failed=1
  fi
}
run_case "the session is Wayland" -QT_QPA_PLATFORM -DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket"
run_case "the session is Wayland, an X display is there too" -QT_QPA_PLATFORM DISPLAY="$CORVANE_FREE_DISPLAY" \
  XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket"
run_case "QT_QPA_PLATFORM names it" QT_QPA_PLATFORM=wayland -DISPLAY -XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket"
run_case "only Wayland answers" -QT_QPA_PLATFORM -DISPLAY -XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket"
run_case "X named first but not there" "QT_QPA_PLATFORM=xcb;wayland" DISPLAY="$CORVANE_FREE_DISPLAY" WAYLAND_DISPLAY="$socket"
exit $failed

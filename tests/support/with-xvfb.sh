#!/usr/bin/env bash
# Runs a command in an X server of its own. Xvfb binds the first free display itself (-displayfd) and
# says which, so two tests starting at the same moment never meet on one display; the server takes
# only clients that hold this run's cookie, and it is stopped on every way out: the command's end, a
# signal, this script's own timeout, and this script being killed (the server dies with its parent).
#
#   with-xvfb.sh [--screen WxHxD] [--timeout SECONDS] [--] COMMAND [ARGUMENTS...]
#
#   --screen WxHxD       the screen of the server (default 1024x768x24)
#   --timeout SECONDS    stop the command (and the server) after this long and fail, saying so; give
#                        a test's CTest timeout some seconds more, so that this one is the one that acts
#
# A command that needs a display number with no server at all runs under hold-free-display instead.
# The exit code is the command's, 124 after a timeout, or 1 when the server could not be had.
set -euo pipefail

screen=1024x768x24 limit=0
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "with-xvfb: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "with-xvfb: no command given" >&2; exit 2; }

# A load of other work can make a server start slowly; this is how long it may take.
readonly server_start_limit=60

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb-XXXXXX")
server_pid="" command_pid=""
cleanup() {
  local status=$?
  trap - EXIT INT TERM HUP
  if [ -n "$command_pid" ]; then
    kill -TERM "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

start_server() {
  local cookie
  cookie=$(mcookie)
  export XAUTHORITY=$work/auth
  : >"$XAUTHORITY"
  # -noreset: a server resets when its last client leaves and refuses connections while it does, so
  # the readiness check here, or a display probe, would leave the next client to meet a closed door.
  # The server reads every cookie of the file at start; the entry for the display is added once the
  # server has said which display it took.
  xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
  : >"$work/display"
  setpriv --pdeathsig KILL -- Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$work/display" >"$work/server.log" 2>&1 &
  server_pid=$!
  local waited=0 number=""
  while [ "$waited" -lt $((server_start_limit * 10)) ]; do
    number=$(sed -n '1s/^\([0-9][0-9]*\)$/\1/p' "$work/display")
    [ -n "$number" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      echo "with-xvfb: Xvfb ended before it took a display:" >&2
      cat "$work/server.log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ -z "$number" ]; then
    echo "with-xvfb: Xvfb took no display within $server_start_limit s" >&2
    return 1
  fi
  xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie"
  export DISPLAY=:$number
  # -displayfd is written once the server listens; one request answered shows that it serves.
  if ! timeout "$server_start_limit" xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "with-xvfb: the X server on $DISPLAY does not answer" >&2
    return 1
  fi
}

start_server || exit 1

# In the background, so that a signal to this script is acted on at once (bash runs a trap only once
# its foreground command has ended); timeout passes a signal on to the command.
timeout --kill-after=10 "$limit" "$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=""
if [ "$limit" -gt 0 ] && { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }; then
  echo "with-xvfb: '$*' did not end within $limit s and was stopped" >&2
  status=124
fi
exit "$status"

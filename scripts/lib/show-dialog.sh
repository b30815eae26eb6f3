#!/usr/bin/env bash
# Inside an X server: runs terrain-host, waits for the dialog, saves a screenshot, presses Close.
# Usage: show-dialog.sh HOST SCREENSHOT [host arguments...]
set -Eeuo pipefail
# A step that fails (an X tool, the screenshot) names itself rather than ending the run in silence.
trap 'echo "show-dialog: failed (exit $?): $BASH_COMMAND" >&2' ERR
HOST=$1 shot=$2
shift 2
# The same steps as the real-display tests.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
start_dialog "$@"
screenshot "$shot"
echo "show-dialog: screenshot saved to $shot"
close_and_expect_success

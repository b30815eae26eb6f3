#!/usr/bin/env bash
# Inside an X server: runs terrain-host, waits for the dialog, saves a screenshot, presses Close.
# Usage: show-dialog.sh HOST SCREENSHOT [host arguments...]
set -euo pipefail
HOST=$1 shot=$2
shift 2
# The same steps as the real-display tests.
source "$(dirname "$0")/../../tests/e2e/lib.sh"
start_dialog "$@"
screenshot "$shot"
echo "show-dialog: screenshot saved to $shot"
close_and_expect_success

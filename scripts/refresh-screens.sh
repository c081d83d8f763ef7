#!/usr/bin/env bash
# Takes the README's pictures of the wizard again: builds, then runs the
# wizard's window test under Xvfb in a fresh 64-bit Windows prefix with LM_SCREENS_DIR
# set, so that it keeps a picture of the frame on each page in docs/screens/.
set -uo pipefail
source "$(dirname "$0")/common.sh"

"$LM_ROOT/scripts/bootstrap.sh" || exit 1
lm_build win32 || exit 1
export LM_SCREENS_DIR="$LM_ROOT/docs/screens"
mkdir -p "$LM_SCREENS_DIR"
"$LM_ROOT/scripts/i386.sh" xvfb-run -a -s "-screen 0 1024x768x24" "$LM_ROOT/scripts/wine-tests.sh" wow64 -R '^e2e_wizard$'
rc=$?
ls -l "$LM_SCREENS_DIR"
exit $rc

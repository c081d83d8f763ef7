#!/usr/bin/env bash
# Takes the README's pictures of the wizard again: builds, then runs the
# wizard's window test under Xvfb in a fresh Wine prefix with LM_SCREENS_DIR
# set, so that it keeps a picture of the frame on each page in docs/screens/.
set -uo pipefail
source "$(dirname "$0")/common.sh"

"$LM_ROOT/scripts/bootstrap.sh" || exit 1
lm_pick_arch
lm_build "$LM_TEST_ARCH" || exit 1
export LM_SCREENS_DIR="$LM_ROOT/docs/screens"
mkdir -p "$LM_SCREENS_DIR"
xvfb-run -a -s "-screen 0 1024x768x24" "$LM_ROOT/scripts/wine-tests.sh" -R '^e2e_wizard$'
rc=$?
ls -l "$LM_SCREENS_DIR"
exit $rc

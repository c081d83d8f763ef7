#!/usr/bin/env bash
# wine-tests.sh SYSTEM [CTEST ARGS...]: runs the Wine part of the tests in a
# fresh prefix of SYSTEM: wow64 (64-bit Windows: the whole suite) or win32
# (32-bit Windows: the tests labelled win32). Started under xvfb-run, so that
# the prefix's desktop and every test program share one X display, and under
# scripts/i386.sh, so that the 32-bit programs start.
set -uo pipefail
source "$(dirname "$0")/common.sh"
system=${1:?usage: wine-tests.sh wow64|win32 [ctest args]}
shift
lm_fresh_prefix "$LM_TEST_BUILD/wineprefix-$system" "$system" || exit 1
labels=(-LE static)
[ "$system" = win32 ] && labels=(-L win32)
ctest --test-dir "$LM_TEST_BUILD" "${labels[@]}" --output-on-failure -j2 "$@"
rc=$?
lm_stop_prefix
exit $rc

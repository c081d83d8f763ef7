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
# Wine's desktop process starts with the first program that needs a desktop
# and inherits its standard streams: started by a test program, it would keep
# that program's output open, and CTest waiting for it, as long as another
# test has a window. An idle window driver, started here, starts it and keeps
# it for the whole run, as a Windows desktop always is.
coproc DESKTOP_HOLDER { "$LM_WINE" "$LM_TEST_BUILD/windriver.exe" serve 2>/dev/null; }
printf 'dump\tno such window\n' >&"${DESKTOP_HOLDER[1]}"
read -r -t 60 _ <&"${DESKTOP_HOLDER[0]}" || echo "wine-tests: the window driver did not answer" >&2
labels=(-LE static)
[ "$system" = win32 ] && labels=(-L win32)
ctest --test-dir "$LM_TEST_BUILD" "${labels[@]}" --output-on-failure -j2 "$@"
rc=$?
kill "$DESKTOP_HOLDER_PID" 2>/dev/null
lm_stop_prefix
exit $rc

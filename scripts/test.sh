#!/usr/bin/env bash
# Builds everything and runs every test: the checks of the shipped file, the
# native portable core and package checker under the sanitizers (and their
# fuzzers; the checker's tests read the win32 build's packages), then the shipped
# 32-bit build under Wine: the test programs, the end-to-end scripts and the
# window tests (under Xvfb) in a fresh 64-bit Windows prefix, where it runs
# under WOW64, and the end-to-end scripts again in a fresh 32-bit Windows
# prefix. Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "$0")/common.sh"

"$LM_ROOT/scripts/bootstrap.sh" || exit 1

start=$(date +%s)
failed=0
declare -a summary

step() {  # step NAME COMMAND...
  local name=$1; shift
  local t0=$(date +%s)
  echo "=== $name"
  if "$@"; then summary+=("ok      $name ($(( $(date +%s) - t0 )) s)")
  else summary+=("FAILED  $name ($(( $(date +%s) - t0 )) s)"); failed=1; fi
}

step "build win32 (shipped, and what runs under Wine)" lm_build win32
step "build native (sanitizers)" lm_build native

step "shipped executable" ctest --test-dir "$LM_ROOT/build/win32" -L static --output-on-failure
step "native tests (ASan/UBSan): portable core, package checker" ctest --test-dir "$LM_ROOT/build/native" --output-on-failure

run_wine_tests() {  # run_wine_tests SYSTEM FIRST_DISPLAY
  # Each run gets its own display, looked for from its own first number, so
  # that two runs starting together cannot take the same one.
  local n=$2
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  "$LM_ROOT/scripts/i386.sh" xvfb-run -n "$n" -s "-screen 0 1024x768x24" "$LM_ROOT/scripts/wine-tests.sh" "$1"
}
# The two prefixes are independent machines; the 32-bit one runs beside the
# 64-bit one (most of their tests run one at a time, so two cores serve both),
# and its output follows when both are done.
win32_log=$LM_ROOT/build/wine-tests-win32.log
mkdir -p "$LM_ROOT/build"
run_wine_tests win32 150 > "$win32_log" 2>&1 &
win32_pid=$!
step "tests under Wine, 64-bit Windows (WOW64)" run_wine_tests wow64 120
finish_win32() { wait "$win32_pid"; local rc=$?; cat "$win32_log"; return $rc; }
step "tests under Wine, 32-bit Windows (ran beside the 64-bit run)" finish_win32

echo
echo "=== summary (Wine runs the shipped 32-bit build)"
printf '%s\n' "${summary[@]}"
echo "total $(( $(date +%s) - start )) s"
exit $failed

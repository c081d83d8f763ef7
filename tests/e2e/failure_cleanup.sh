#!/usr/bin/env bash
# A script that fails, through fail or through a command that stops it, ends
# the programs it started before its own clean-up runs, and the boxes they show
# with them: the uninstaller, and the temporary copy that the uninstaller
# started (which Unix sees as nobody's child). A program of another script in
# the same prefix runs on. The failure costs seconds, not CTest's time-out.
source "$(dirname "$0")/lib.sh"

work=$LM_WORK/e2e-failure-cleanup
rm -rf "$work"
mkdir -p "$work"
failing=$work/failing.sh
cat >"$failing" <<'EOF'
source "$LM_SOURCE/tests/e2e/lib.sh"
echo "$LM_SCRIPT_RUN" >"$work/mark"
trap 'echo "programs at the clean-up: $(script_programs | wc -l)" >"$work/cleanup"' EXIT
mkdir -p "$work/installed"
cp "$LM_BUILD/setup.exe" "$work/installed/LmUnInst.exe"
W "$work/installed/LmUnInst.exe" &
driver wait "Lumishot Setup" 20000 >/dev/null || exit 3
driver click "Lumishot Setup" 6 >/dev/null
wait_for 20 temp_copy_running || exit 3
driver wait "Lumishot Setup" 20000 >/dev/null || exit 3   # the temporary copy's closing box
case $1 in
  fail) fail "deliberately, with the temporary copy's box up" ;;
  errexit) false ;;
esac
EOF

# A program of this script: a window driver waiting for a window that never comes.
W "$LM_BUILD/windriver.exe" wait "no such window" 120000 >/dev/null 2>&1 &
ours=$!
other_running() { running_pids $(script_programs); }
wait_for 20 other_running || fail "the program of this script did not start"
ours_before=$(script_programs)

# Programs that the failing script leaves despite everything go with this one.
cleanup() {
  [ -f "$work/mark" ] && (LM_SCRIPT_RUN=$(cat "$work/mark") && end_script_programs)
  kill "$ours" 2>/dev/null || true
  reset_product
}
trap cleanup EXIT
reset_product

for how in fail errexit; do
  rm -f "$work/mark" "$work/cleanup"
  start=$(date +%s)
  rc=0; work=$work timeout 120 bash "$failing" "$how" >"$work/$how.out" 2>&1 || rc=$?
  took=$(( $(date +%s) - start ))
  [ "$rc" = 1 ] || fail "$how: the failing script ended with $rc: $(cat "$work/$how.out")"
  [ "$took" -le 40 ] || fail "$how: the failing script took $took s"  # it never waits long
  [ "$(cat "$work/cleanup")" = "programs at the clean-up: 0" ] || fail "$how: $(cat "$work/cleanup")"
  ! temp_copy_running || fail "$how: the temporary copy still runs"
  driver gone "Lumishot Setup" 2000 >/dev/null || fail "$how: a box is still up: $(driver dump "Lumishot Setup")"
  [ "$(script_programs)" = "$ours_before" ] || fail "$how: the program of this script was ended"
  ok "$how: the uninstaller, its temporary copy and their boxes ended before the clean-up, in $took s; another script's program runs on"
done

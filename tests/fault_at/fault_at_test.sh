#!/usr/bin/env bash
# fault_at_test.sh FAULT_AT: the fault tool on plain shell commands. It must
# act at the chosen event and no other, see into folders made while it runs,
# and say so when the event never came.
set -euo pipefail
tool=${1:?usage: fault_at_test.sh FAULT_AT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok - $*"; }

# run EXPECTED_STATUS TOOL-ARGS... -- COMMAND: the tool's report lands in $report
report=$work/report
run() {
  local expected=$1; shift
  local status=0
  rm -rf "$work/tree" && mkdir "$work/tree"
  "$tool" -w "$work/tree" -r "$report" "$@" 2>"$work/stderr" || status=$?
  [ "$status" = "$expected" ] || fail "exit status $status, not $expected, for $*: $(cat "$work/stderr")"
}
field() { sed -n "s/^$1 //p" "$report"; }

# Writes a.txt, b.txt, c.txt, 0.3 s apart, then ends with 7.
steps='cd "$0" && for f in a b c; do echo $f > $f.txt; sleep 0.3; done; exit 7'

run 137 -e create -m 'b.txt' -k -- sh -c "$steps" "$work/tree"
[ "$(field fired)" = yes ] && [ "$(field action)" = killed ] && [ "$(field event)" = 'create b.txt' ] ||
  fail "kill at the creation of b.txt: $(cat "$report")"
[ -e "$work/tree/b.txt" ] && [ ! -e "$work/tree/c.txt" ] || fail "the command went on after the kill"
ok "killed at the creation of b.txt, before c.txt, exit status 137"

run 7 -e delete -m 'b.txt' -k -- sh -c "$steps" "$work/tree"
[ "$(field fired)" = no ] && [ "$(field seen)" = 0 ] && [ "$(field status)" = 7 ] ||
  fail "an event that never came: $(cat "$report")"
ok "an event that never came: reported as not fired, the command's own status"

run 137 -e close_write -m '*.txt' -n 3 -k -- sh -c "$steps" "$work/tree"
[ "$(field event)" = 'close_write c.txt' ] || fail "the third close_write: $(cat "$report")"
run 7 -e close_write -m '*.txt' -n 4 -k -- sh -c "$steps" "$work/tree"
[ "$(field fired)" = no ] && [ "$(field seen)" = 3 ] || fail "a fourth that never came: $(cat "$report")"
ok "the N-th matching event, and the count when there are fewer"

# A folder made while the command runs, and a file made in it at once.
nested='cd "$0" && mkdir -p new/deeper && echo x > new/deeper/f.txt && sleep 0.2 && mv new/deeper/f.txt new/g.txt && sleep 0.5 && rm new/g.txt'
run 137 -e moved_to -m 'new/g.txt' -k -- sh -c "$nested" "$work/tree"
[ "$(field event)" = 'moved_to new/g.txt' ] && [ -e "$work/tree/new/g.txt" ] || fail "rename into a new folder: $(cat "$report")"
run 137 -e create -m 'new/deeper/f.txt' -k -- sh -c "$nested; sleep 1" "$work/tree"
run 0 -e create -m 'f.txt' -n 2 -k -- sh -c "$nested" "$work/tree"
[ "$(field seen)" = 1 ] || fail "a file made in a folder made a moment before, counted $(field seen) times"
run 137 -e delete -m 'g.txt' -k -- sh -c "$nested; sleep 1" "$work/tree"
[ "$(field event)" = 'delete new/g.txt' ] || fail "delete in a new folder: $(cat "$report")"
ok "folders made while the command runs are watched, to any depth; a path pattern matches below the root"

# The other action: the command waits while another command runs.
run 7 -e create -m 'b.txt' -x "echo \"\$FAULT_AT_PATH\" > $work/during; sleep 0.5; ls $work/tree > $work/listing" -- sh -c "$steps" "$work/tree"
[ "$(field action)" = 'ran 0' ] && [ "$(cat "$work/during")" = b.txt ] || fail "-x action: $(cat "$report")"
grep -qx a.txt "$work/listing" && ! grep -q c.txt "$work/listing" || fail "the command went on during the action"
[ -e "$work/tree/c.txt" ] || fail "the command did not go on after the action"
ok "-x runs a command while the watched one is stopped, then lets it go on"

run 137 -t 1 -e delete -m 'x' -k -- sleep 30
grep -qx 'timed_out 1' "$report" || fail "time-out: $(cat "$report")"
ok "a command that hangs is killed at the time-out and the report says so"

run 0 -e delete -m x -k -- sh -c 'chrt -p $$ > "$0/../policy"' "$work/tree"
grep -q 'policy: SCHED_OTHER' "$work/policy" || fail "the command does not run at ordinary priority: $(cat "$work/policy")"
ok "the command runs at ordinary priority, whatever the tool's own"

status=0; "$tool" -w "$work/no-such-folder" -e create -m x -k -- true 2>/dev/null || status=$?
[ "$status" = 125 ] || fail "a folder that cannot be watched gave $status"
status=0; "$tool" -w "$work" -e created -m x -k -- true 2>/dev/null || status=$?
[ "$status" = 125 ] || fail "an unknown event kind gave $status"
ok "its own failures end with 125 before the command runs"

#!/usr/bin/env bash
# Setup killed at a file-system event, as a restart or a deployment tool's
# time-out ends it: an upgrade at every event on LmShot6.exe and on the install
# log in turn, a new installation at a file it makes. Afterwards every file of
# the product is whole, the old one or the new one, the install log is never
# empty, nothing is registered for a product that is not there, and the next
# setup, or the uninstaller, leaves what a clean run leaves.
source "$(dirname "$0")/fault_lib.sh"

old=$LM_WORK/kill/old
new=$LM_WORK/kill/new
upgrade_packages "$old" "$new"
folder_win=$FAULT_FOLDER_WIN
folder=$FAULT_FOLDER
before=$LM_WORK/kill/before
after=$LM_WORK/kill/after

# setup.exe of the new package, from its folder; under fault_at it keeps the
# process id it is started with.
setup_new=(env -C "$new" "$LM_SOURCE/tests/wine-run.sh" setup.exe -s)
setup_new() { "${setup_new[@]}" "$@"; }
install_old() { install_on_d 64m "$old"; }
state() { fault_state "$folder"; }

# What the installed 6.10.3.1 holds, and what an upgrade that is not
# disturbed leaves: the two states every file may be in.
install_old
rm -rf "$before" && cp -a "$folder" "$before"
setup_new || fail "the upgrade exited with $?"
rm -rf "$after" && cp -a "$folder" "$after"
clean_upgrade=$(state)
ok "an upgrade left alone: the state every killed run must come back to"

# Recoveries after a kill.
rerun_is_clean() {  # rerun_is_clean WHEN [SETUP ARGS]
  local when=$1; shift
  setup_new "$@" || fail "$when, setup run again: exit code $?"
  [ "$(state)" = "$clean_upgrade" ] || fail "$when, setup run again: not what a clean run leaves:
$(diff <(echo "$clean_upgrade") <(state) | head -n 20)"
}
uninstall_is_clean() {  # uninstall_is_clean WHEN
  W "$folder/LmUnInst.exe" -s || fail "$1: the uninstaller exited with $?"
  wait_for 60 temp_copy_ended || fail "$1: the uninstaller's temporary copy did not end"
  local left=
  [ ! -d "$folder" ] || left=$(find "$folder" -type f ! -name '*.lmtmp' -printf '%P\n')
  [ -z "$left" ] || fail "$1: the uninstaller left files of the product behind: $left"
  [ -z "$(product_shortcuts)" ] || fail "$1: the uninstaller left shortcuts: $(product_shortcuts)"
  key_absent "$UNINSTALL_KEY" || fail "$1: still in the list of installed programs"
}

# kill_point PATTERN N RECOVERY: the upgrade killed at its N-th event on a
# file matching PATTERN; when it has fewer, it must end as a clean run does.
# A kill that reaches setup only after it has ended is tried again.
kill_point() {
  local pattern=$1 n=$2 recovery=$3 when attempt
  for attempt in 1 2 3; do
    install_old
    fault_run -w "$LM_FAULT_D" -e any -m "$pattern" -n "$n" -k -- "${setup_new[@]}"
    [ "$FAULT_FIRED" = yes ] && [ "$FAULT_STATUS" != 137 ] || break
    echo "(the kill at $FAULT_EVENT came after setup had ended)"
  done
  if [ "$FAULT_STATUS" != 137 ]; then
    [ "$FAULT_FIRED" != no ] || [ "$n" -gt 1 ] || fail "no event on $pattern came while the upgrade ran"
    [ "$FAULT_STATUS" = 0 ] || fail "the upgrade, with $FAULT_SEEN events on $pattern, exited with $FAULT_STATUS"
    [ "$(state)" = "$clean_upgrade" ] || fail "an upgrade that ran to its end left another state"
    echo "(setup ran to its end: $FAULT_SEEN events on $pattern)"
    return
  fi
  when="killed at $FAULT_EVENT"
  echo "($when)"
  whole_files "$when" "$folder" "$before" "$after" "$new/LmUnInst.log"
  [ -f "$folder/LmShot6.exe" ] || fail "$when: no LmShot6.exe"
  [ -f "$folder/LmUnInst.log" ] || fail "$when: no install log"
  "$recovery" "$when"
}
# sweep PATTERN RECOVERY WHAT: the upgrade killed at its first, second, ...
# event on a file matching PATTERN, each a case, until a run has no such event
# left; WHAT says what RECOVERY checks.
sweep() {
  local pattern=$1 recovery=$2 what=$3 n
  for ((n = 1; n <= 40; n++)); do
    rm -f "$LM_WORK/fault-report"
    run_case "upgrade killed at event $n on $pattern: every file whole, $what" \
      kill_point "$pattern" "$n" "$recovery"
    # The sweep ends with the first run that had no n-th event.
    grep -qx 'fired yes' "$LM_WORK/fault-report" || return 0
  done
  fail "more than 40 events on $pattern in one upgrade"
}

sweep 'LmShot6.exe*' rerun_is_clean "setup run again leaves a clean installation"
sweep 'LmUnInst.log*' rerun_is_clean "setup run again leaves a clean installation"
sweep 'LmUnInst.log*' uninstall_is_clean "the uninstaller then removes the product"

# A new installation killed at the N-th file it makes: nothing is registered
# for the product, and setup run again installs it whole.
new_install_killed() {
  local n=$1 when
  fault_clean 64m
  mkdir -p "$folder"
  fault_run -w "$LM_FAULT_D" -e create -m '*' -n "$n" -k -- "${setup_new[@]}" -instdir "$folder_win"
  fault_must_fire "new installation, file $n made"
  [ "$FAULT_STATUS" = 137 ] || fail "new installation, file $n made: setup had ended (exit code $FAULT_STATUS)"
  when="new installation killed at $FAULT_EVENT"
  echo "($when)"
  whole_files "$when" "$folder" "$after" "$after" "$new/LmUnInst.log"
  key_absent "$UNINSTALL_KEY" || fail "$when: registered in the list of installed programs"
  rerun_is_clean "$when" -instdir "$folder_win"
}
for n in 1 3 9; do
  run_case "new installation killed at file $n made: nothing registered, then setup again installs it clean" \
    new_install_killed "$n"
done

case_summary

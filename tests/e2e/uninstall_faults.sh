#!/usr/bin/env bash
# The uninstaller removes only what the product put there, and can always be
# run again:
#   - files of the user's, plain and read-only, beside the product's samples,
#     in a folder the package fills with a pattern, and at the top, stay with
#     their folders;
#   - an upgrade from a version whose files differ, then the uninstaller:
#     nothing of either version is left;
#   - a folder of the product replaced by a link to a folder outside: setup
#     writes nothing through it, the uninstaller removes nothing behind it;
#   - the uninstaller's temporary copy killed half-way (at its first deletion,
#     at the 300th, near the last of the product's files): the uninstaller ends
#     with 1603, its entry, itself and its log are still there, and the
#     entry's command run again removes the rest;
#   - an upgrade staged for the restart (its product file held open), then the
#     uninstaller, then the restart: nothing of the product comes back;
#   - an install folder nobody can write to: exit code 1603, the entry stays,
#     and the closing box says which folder keeps the product's files.
source "$(dirname "$0")/fault_lib.sh"

pkg=$LM_WORK/uninst/pkg
pkg2=$LM_WORK/uninst/pkg2
folder=$FAULT_FOLDER
folder_win=$FAULT_FOLDER_WIN
sentinel=$LM_WORK/uninst/sentinel
mkdir -p "$LM_WORK/uninst"
FRAME='Lumishot Setup'

# A package with a folder of many files filled by a pattern ("d05\*"), and a
# file only this version has; the next version has another.
make_package "$pkg" 6.10.3.1
mkdir -p "$pkg/d05"
for i in $(seq -w 1 600); do printf 'data %s\r\n' "$i" > "$pkg/d05/f$i.dat"; done
printf 'old only\r\n' > "$pkg/OldOnly.dll"
printf 'Make Dir: d05\r\nFile Copy: d05\\*\r\nFile Copy: OldOnly.dll\r\n' >> "$pkg/LmUnInst.log"
make_package "$pkg2" 6.10.3.2
mkdir -p "$pkg2/d05"
for i in $(seq -w 1 60); do printf 'data 2 %s\r\n' "$i" > "$pkg2/d05/g$i.dat"; done
printf 'new only\r\n' > "$pkg2/NewOnly.dll"
printf 'Make Dir: d05\r\nFile Copy: d05\\*\r\nFile Copy: NewOnly.dll\r\n' >> "$pkg2/LmUnInst.log"

uninstall() {  # uninstall: the installed uninstaller, silently; its exit code in $rc
  rc=$(exit_code "$folder_win\\LmUnInst.exe" -s)
  wait_for 60 temp_copy_ended || fail "the uninstaller's temporary copy did not end"
}
nothing_left() {  # nothing_left WHEN
  local left=
  [ ! -d "$folder" ] || left=$(cd "$folder" && find . -mindepth 1 -printf '%P\n')
  [ -z "$left" ] || fail "$1: left in the install folder: $left"
  [ -z "$(product_shortcuts)" ] || fail "$1: shortcuts left: $(product_shortcuts)"
  key_absent "$UNINSTALL_KEY" && key_absent "$PRODUCT_KEY" || fail "$1: the product is still registered"
}

users_files_stay() {
  install_on_d 64m "$pkg"
  printf 'mine\r\n' > "$folder/Samples/My capture.ls6"
  printf 'mine\r\n' > "$folder/Samples/Mine.ls6"
  printf 'mine\r\n' > "$folder/d05/mine.txt"
  printf 'mine\r\n' > "$folder/notes.txt"
  WT cmd.exe /c attrib +r "$folder_win\\Samples\\Mine.ls6" >/dev/null 2>&1
  uninstall
  [ "$rc" = 0 ] || fail "the uninstaller ended with $rc"
  [ "$(cd "$folder" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)" = "$(printf '%s\n' Samples \
    'Samples/Mine.ls6' 'Samples/My capture.ls6' d05 d05/mine.txt notes.txt)" ] ||
    fail "the install folder holds: $(cd "$folder" && find . -mindepth 1 -printf '%P\n')"
  key_absent "$UNINSTALL_KEY" || fail "still in the list of installed programs"
}
run_case "the user's files, plain and read-only, in pattern folders and at the top, stay with their folders" \
  users_files_stay

upgrade_then_uninstall() {
  install_on_d 64m "$pkg"
  (cd "$pkg2" && W setup.exe -s) || fail "the upgrade ended with $?"
  [ -f "$folder/NewOnly.dll" ] && [ -f "$folder/OldOnly.dll" ] || fail "the upgrade did not leave both versions' files"
  uninstall
  [ "$rc" = 0 ] || fail "the uninstaller ended with $rc"
  nothing_left "after an upgrade"
}
run_case "an upgrade whose files differ, then the uninstaller: nothing of either version" upgrade_then_uninstall

link_to_sentinel() {
  install_on_d 64m "$pkg"
  rm -rf "$sentinel" && mkdir -p "$sentinel"
  printf 'precious\r\n' > "$sentinel/precious.ls6"
  cp "$pkg/Samples/Welcome.ls6" "$sentinel/Welcome.ls6"
  printf 'not the sample\r\n' > "$sentinel/Shapes.ls6"
  rm -rf "$folder/Samples" && ln -s "$sentinel" "$folder/Samples"
  local before; before=$(tree_digest "$sentinel")
  (cd "$pkg2" && W setup.exe -s) || true
  [ "$(tree_digest "$sentinel")" = "$before" ] || fail "setup wrote through the link"
  uninstall
  [ "$(tree_digest "$sentinel")" = "$before" ] || fail "the uninstaller removed behind the link:
$(diff <(echo "$before") <(tree_digest "$sentinel"))"
  [ ! -e "$folder/LmShot6.exe" ] || fail "the product's own files stayed"
  rm -f "$folder/Samples"
}
run_case "a folder replaced by a link to a sentinel: nothing written through it, nothing removed behind it" \
  link_to_sentinel

# fault_at stops the uninstaller (which only waits) and runs this: it kills
# the temporary copy of this prefix, where it stands. The uninstaller, whose
# copy then ends without a word, ends with 1603.
printf -v KILL_COPY 'for p in $(pgrep -f "uni[0-9A-Fa-f]+[.]tmp"); do grep -qzxF WINEPREFIX=%q /proc/$p/environ 2>/dev/null && kill -9 $p; done; true' "$WINEPREFIX"
copy_killed_then_run_again() {  # copy_killed_then_run_again N|late: killed at its N-th deletion
  local entry n=$1 attempt
  # Late: a hundred files before the last of the product's (all recorded
  # files but the uninstaller, which goes after the keys). The kill lands a
  # moment after the event, while the copy goes on deleting: when it came
  # only after the copy had done its work (a busy machine), twice as far
  # from the end, down to the first deletion.
  local margin=100
  for attempt in 1 2 3 4; do
    install_on_d 64m "$pkg"
    entry=$(reg_value "$UNINSTALL_KEY" UninstallString)
    if [ "$1" = late ]; then
      n=$(( $(grep -c '^Installed File: ' "$folder/LmUnInst.log") - margin ))
      [ "$n" -ge 1 ] || n=1
      margin=$(( margin * 2 ))
    fi
    fault_run -w "$LM_FAULT_D" -e delete -m '*' -n "$n" -x "$KILL_COPY" -- \
      "$LM_SOURCE/tests/wine-run.sh" "$LM_BUILD/exitcode.exe" "$folder_win\\LmUnInst.exe" -s >"$LM_WORK/uninst/code"
    fault_must_fire "the copy's deletion $n"
    wait_for 30 temp_copy_ended || fail "the killed copy still runs"
    [ "$(tr -d '\r' <"$LM_WORK/uninst/code")" = 0 ] || break
    echo "(the kill at deletion $n came after the copy had done its work)"
  done
  [ "$(tr -d '\r' <"$LM_WORK/uninst/code")" = 1603 ] ||
    fail "the uninstaller whose copy was killed ended with $(cat "$LM_WORK/uninst/code"), not 1603"
  reg_query "$UNINSTALL_KEY" >/dev/null || fail "killed at deletion $n: the entry went before the files"
  [ -f "$folder/LmUnInst.exe" ] && [ -f "$folder/LmUnInst.log" ] || fail "killed at deletion $n: the uninstaller or its log went first"
  # The entry's own command, as the list of installed programs runs it.
  [ "$entry" = "\"$folder_win\\LmUnInst.exe\"" ] || fail "UninstallString: $entry"
  uninstall
  [ "$rc" = 0 ] || fail "run again: exit code $rc"
  nothing_left "killed at deletion $n, then run again"
}
for n in 1 300 late; do
  run_case "the temporary copy killed at its deletion $n: the entry and the uninstaller stay; run again, nothing left" \
    copy_killed_then_run_again "$n"
done

staged_then_uninstall_then_restart() {
  install_on_d 64m "$pkg"
  fault_hold product "$LM_BUILD/tests/install/holder.exe" "$folder_win\\LmShot6.exe"
  local status=0
  (cd "$pkg2" && W setup.exe -s) || status=$?
  [ "$status" = $((3010 % 256)) ] || fail "the staged upgrade ended with $status"
  [ -f "$folder/LmShot6.exe.new" ] || fail "nothing was staged"
  fault_release product
  uninstall
  # The holder's handle goes with its process a moment later: the file may
  # still be in use, and then goes at the restart.
  [ "$rc" = 0 ] || [ "$rc" = 3010 ] || fail "the uninstaller ended with $rc"
  restart_windows
  nothing_left "after the restart"
}
run_case "an upgrade staged for the restart, the uninstaller, the restart: nothing of the product comes back" \
  staged_then_uninstall_then_restart

unwritable_folder() {
  install_on_d 64m "$pkg"
  fault_disk_readonly
  uninstall
  [ "$rc" = 1603 ] || fail "the uninstaller in a folder nobody can write to ended with $rc, not 1603"
  reg_query "$UNINSTALL_KEY" >/dev/null || fail "the entry went while the files stay"
  [ -f "$folder/LmShot6.exe" ] || fail "the files went?"
  W "$folder/LmUnInst.exe" >/dev/null 2>&1 &
  CASE_PIDS+=($!)
  driver wait "$FRAME" 30000 >/dev/null || fail "no uninstall question"
  driver click "$FRAME" 6 >/dev/null
  local box
  box=$(driver wait "$FRAME" 60000) || fail "no closing box"
  holds_line "$box" "text: Lumishot 6 could not be removed completely: some of its files remain in $folder_win.\\n\\nClose the programs that use them and run the uninstaller again from the list of installed programs." ||
    fail "closing box: $box"
  driver click "$FRAME" 2 >/dev/null || driver click "$FRAME" 1 >/dev/null
  wait_for 60 temp_copy_ended || fail "the temporary copy did not end"
}
run_case "an install folder nobody can write to: 1603, the entry stays, the box names the folder" unwritable_folder

case_summary

#!/usr/bin/env bash
# Setup on a disk that cannot take the installation, and with a package file it
# cannot read: too little space for an upgrade (its product file in use or
# not) or for a new installation, a disk that fills while an upgrade runs, a
# source held open by another program, a folder nobody can write to. Setup
# ends with exit code 1603; the installed product stays whole, also after a
# restart; no file is left truncated; nothing is registered, and no shortcut
# made, for a product that is not there.
source "$(dirname "$0")/fault_lib.sh"

old=$LM_WORK/disk/old
new=$LM_WORK/disk/new
big=$LM_WORK/disk/big
filler=$LM_WORK/disk/filler
upgrade_packages "$old" "$new"
# A small file first, so that a disk filled at the first change in the
# install folder is full before the product file is copied.
{ printf 'File Copy: readme.txt\r\n'; grep -vxF $'File Copy: readme.txt\r' "$new/LmUnInst.log"; } > "$new/manifest"
mv "$new/manifest" "$new/LmUnInst.log"
# An upgrade whose product file is 8 MiB larger (data after the program's
# sections, which a program file may carry).
rm -rf "$big" && cp -a "$new" "$big"
head -c $((8 * 1024 * 1024)) /dev/urandom >> "$big/LmShot6.exe"
# A package with a large file placed last, after the product file.
rm -rf "$filler" && cp -a "$new" "$filler"
head -c $((4 * 1024 * 1024)) /dev/urandom > "$filler/filler.bin"
printf 'File Copy: filler.bin\r\n' >> "$filler/LmUnInst.log"

folder=$FAULT_FOLDER
before=$LM_WORK/disk/before
after=$LM_WORK/disk/after

install_old() { install_on_d "$1" "$old"; }  # install_old DISK-SIZE
# The installed product file running: a copy of holder.exe in its place, so
# that it cannot be deleted, only moved (setup does not close it: it is no
# instance of the product).
product_in_use() {
  cp "$LM_BUILD/tests/install/holder.exe" "$folder/LmShot6.exe"
  fault_hold product "$folder/LmShot6.exe"
}
state() { fault_state "$folder"; }
setup_in() {  # setup_in PACKAGE [ARGS]: its silent setup; its exit status in $status
  status=0
  (cd "$1" && shift && W setup.exe -s "$@") || status=$?
}

# The two states every file may be in: 6.10.3.1 installed, and 6.10.3.2 over it.
install_old 64m
old_kib=$(( 64 * 1024 - $(fault_free_kib) ))
setup_in "$new"
[ "$status" = 0 ] || fail "the upgrade on a disk with room exited with $status"
rm -rf "$after" && cp -a "$folder" "$after"
ok "6.10.3.1 takes $old_kib KiB; an upgrade on a disk with room"

# --- too little space: nothing changes ----------------------------------------

upgrade_too_small() {  # upgrade_too_small [in-use]
  install_old "$((old_kib + 1024))k"
  [ "${1:-}" != in-use ] || product_in_use
  local state_before; state_before=$(state)
  setup_in "$big"
  [ "$(state)" = "$state_before" ] || fail "the installation changed (exit code $status):
$(diff <(echo "$state_before") <(state) | head -n 20)"
  [ "$status" = "$STATUS_1603" ] || fail "exit status $status, not 1603's $STATUS_1603"
  [ "${1:-}" != in-use ] || fault_release product
  restart_windows
  [ "$(state)" = "$state_before" ] || fail "after the restart the installation is another:
$(diff <(echo "$state_before") <(state) | head -n 20)"
}
run_case "upgrade whose product file does not fit: exit code 1603, nothing changed, also after a restart" \
  upgrade_too_small
run_case "the same with the product file in use: exit code 1603, nothing changed, also after a restart" \
  upgrade_too_small in-use

new_install_too_small() {
  local payload_kib
  payload_kib=$(du -k --apparent-size -c "$filler"/* "$filler"/Samples/* | tail -n 1 | cut -f1)
  fault_clean "$((payload_kib / 2))k"
  mkdir -p "$folder"
  local state_before; state_before=$(state)
  setup_in "$filler" -instdir "$FAULT_FOLDER_WIN"
  [ "$(state)" = "$state_before" ] || fail "something was installed (exit code $status):
$(diff <(echo "$state_before") <(state) | head -n 20)"
  [ "$status" = "$STATUS_1603" ] || fail "exit status $status, not 1603's $STATUS_1603"
}
run_case "new installation onto a disk that holds half of it: exit code 1603, no file, key or shortcut" \
  new_install_too_small

# --- a step that fails midway: the old files stay whole -------------------------

# After a failed upgrade: every file the old one or the new one, whole, no
# temporary file, the registration as it was.
upgrade_failed_cleanly() {  # upgrade_failed_cleanly WHEN REGISTRY-BEFORE
  whole_files "$1" "$folder" "$before" "$after" "$new/LmUnInst.log"
  [ -f "$folder/LmShot6.exe" ] || fail "$1: no LmShot6.exe"
  local temporary; temporary=$(find "$folder" -name '*.lmtmp' -printf '%P\n')
  [ -z "$temporary" ] || fail "$1: temporary files left: $temporary"
  [ "$(product_registry)" = "$2" ] || fail "$1: the registration changed:
$(diff <(echo "$2") <(product_registry))"
  [ "$status" = "$STATUS_1603" ] || fail "$1: exit status $status, not 1603's $STATUS_1603"
}

upgrade_disk_fills() {  # upgrade_disk_fills [in-use]
  local attempt registry_before
  for attempt in 1 2 3; do
    install_old 64m
    [ "${1:-}" != in-use ] || product_in_use
    rm -rf "$before" && cp -a "$folder" "$before"
    registry_before=$(product_registry)
    # The folder of partial copies, as an interrupted run leaves it, watched
    # from the start: the first copy is seen as it is made, not when the
    # watch on a new folder comes.
    mkdir -p "$folder/LmSetup.lmtmp"
    fault_run -w "$LM_FAULT_D" -e any -m '*' -n 1 -x "$FAULT_FILL" -- env -C "$new" "$LM_SOURCE/tests/wine-run.sh" setup.exe -s
    fault_must_fire "the disk filled at the upgrade's first change"
    case $FAULT_EVENT in *LmShot6.exe*) fail "the disk filled only at $FAULT_EVENT, after the product file's copy began" ;; esac
    # Setup stops a moment after the event: on a busy machine it may have
    # placed the product file by then, and the run proves nothing.
    cmp -s "$folder/LmShot6.exe" "$new/LmShot6.exe" || break
    echo "(the disk filled at $FAULT_EVENT, after LmShot6.exe was placed)"
    [ "${1:-}" != in-use ] || fault_release product
  done
  status=$FAULT_STATUS
  upgrade_failed_cleanly "the disk full from $FAULT_EVENT on" "$registry_before"
  cmp -s "$folder/LmShot6.exe" "$before/LmShot6.exe" || fail "LmShot6.exe is not the old one"
  [ "${1:-}" != in-use ] || fault_release product
  restart_windows
  whole_files "after the restart" "$folder" "$before" "$after" "$new/LmUnInst.log"
  cmp -s "$folder/LmShot6.exe" "$before/LmShot6.exe" || fail "after the restart LmShot6.exe is not the old one"
}
run_case "disk full from the upgrade's first change on: exit code 1603, every file whole, no temporary file" \
  upgrade_disk_fills
run_case "the same with the product file in use: whole also after the restart" \
  upgrade_disk_fills in-use

held_source() {
  install_old 64m
  rm -rf "$before" && cp -a "$folder" "$before"
  local registry_before; registry_before=$(product_registry)
  fault_hold source "$LM_BUILD/tests/install/holder.exe" "$(win_path_of_unix "$new/readme.txt")"
  setup_in "$new"
  upgrade_failed_cleanly "readme.txt of the package held open" "$registry_before"
  cmp -s "$folder/readme.txt" "$before/readme.txt" || fail "the installed readme.txt is not the old one"
}
run_case "upgrade with a package file another program holds open: exit code 1603, the installed file kept" \
  held_source

# --- a folder nobody can write to --------------------------------------------------

unwritable_folder() {
  fault_clean 16m
  mkdir -p "$LM_FAULT_D/Locked"
  fault_disk_readonly
  setup_in "$new" -instdir 'D:\Locked'
  key_absent "$UNINSTALL_KEY" || fail "registered in the list of installed programs (exit code $status)"
  [ -z "$(product_shortcuts)" ] || fail "shortcuts made: $(product_shortcuts)"
  [ "$status" = "$STATUS_1603" ] || fail "exit status $status, not 1603's $STATUS_1603"
}
run_case "new installation into a folder nobody can write to: exit code 1603, not registered, no shortcut" \
  unwritable_folder

case_summary

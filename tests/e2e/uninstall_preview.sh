#!/usr/bin/env bash
# The uninstall preview against a real installation: it removes nothing, and
# what it lists is exactly what the uninstaller then removes. Once with a file
# of the user's in the install folder and a Startup shortcut (the folder stays),
# once plain (the folder goes).
source "$(dirname "$0")/lib.sh"

pkg=$LM_WORK/e2e-preview/pkg
install_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
dir=$(unix_path "$install_dir_win")
preview=$LM_BUILD/tools/uninstall_preview.exe
trap reset_product EXIT
reset_product
make_package "$pkg" 6.10.3.1

# Every file and folder of drive C: but the system's own and the Temp
# folders (where the uninstaller's temporary copy waits for the restart).
drive_entries() {
  (cd "$WINEPREFIX/drive_c" && find . -mindepth 1 \( -path ./windows -o -iname Temp \) -prune -o -printf '%p\n') |
    LC_ALL=C sort
}

round() {  # round NAME SETUP_WORDS...
  local name=$1; shift
  (cd "$pkg" && W setup.exe -s "$@") || fail "$name: setup.exe -s exited with $?"
  [ "$name" = "user file" ] && printf 'mine\r\n' > "$dir/My notes.txt"

  local before after removed
  before=$(drive_entries)
  listed=$(W "$preview" "$install_dir_win" | tr -d '\r') || fail "$name: the preview failed"
  [ "$(drive_entries)" = "$before" ] || fail "$name: the preview changed the drive"
  [ -n "$listed" ] || fail "$name: the preview listed nothing"
  # The uninstaller and its log go last, so that an uninstallation stopped
  # half-way can be run again; only the emptied folder comes after them.
  [ "$(grep -v '^folder ' <<<"$listed" | tail -n2)" = "file $install_dir_win\\LmUnInst.exe
file $install_dir_win\\LmUnInst.log" ] || fail "$name: the uninstaller and its log are not listed last:
$listed"

  W "$dir/LmUnInst.exe" -s || fail "$name: LmUnInst.exe -s exited with $?"
  wait_for 30 test ! -e "$dir/LmUnInst.exe" || fail "$name: the installed uninstaller was not deleted"
  wait_for 30 temp_copy_ended || fail "$name: the temporary copy did not end"
  after=$(drive_entries)
  removed=$(LC_ALL=C comm -23 <(echo "$before") <(echo "$after"))

  local path unix expected=""
  while IFS= read -r line; do
    path=${line#* }
    unix=$(unix_path "$path")
    expected+="./${unix#"$WINEPREFIX/drive_c/"}"$'\n'
  done <<<"$listed"
  expected=$(printf '%s' "$expected" | LC_ALL=C sort)
  [ "$expected" = "$removed" ] || fail "$name: the preview and the uninstaller differ:
$(diff <(echo "$expected") <(echo "$removed") | sed 's/^</listed only:/; s/^>/removed only:/')"
  ok "$name: the preview removed nothing and listed exactly the $(wc -l <<<"$removed") items the uninstaller removed"
}

round "user file" -autostart
! grep -qFx "folder $install_dir_win" <<<"$listed" || fail "a folder that keeps a file of the user's is listed"
holds_line "$listed" "shortcut $(shell_folder_win HKLM 'Common Startup')\\Lumishot 6.lnk" || fail "the Startup shortcut is not listed"
rm -rf "$dir"
round "plain"
grep -qFx "folder $install_dir_win" <<<"$listed" || fail "the emptied install folder is not listed"

#!/usr/bin/env bash
# An install log that someone who can write to the install folder has changed:
# its lines name files and folders outside the install folder and the programs
# folders in every spelling (relative with "..", absolute, from the root, UNC,
# mixed separators, a line longer than 511 bytes, a group that climbs out of
# the programs folder). Neither the removal at the next setup nor the
# uninstaller touches them: a sentinel tree stays byte for byte as it was, and
# the product is upgraded and removed as far as the honest lines go.
source "$(dirname "$0")/lib.sh"

root_win='C:\LmTampered'
root=$(unix_path "$root_win")
pkg=$root/pkg
S=$root/S
trap 'reset_product; rm -rf "$root"' EXIT
reset_product
rm -rf "$root"
mkdir -p "$S"/{victim4,victim5,victim,abs,unc,mixed,emptyA/emptyB,madeA/madeB,madeC}
printf 'victim\r\n' > "$S/victim.txt"
printf 'a\r\n' > "$S/victim4/a.dat"
printf 'b\r\n' > "$S/victim4/b.dat"
printf 'z\r\n' > "$S/victim5/z.txt"
printf 'not a shortcut\r\n' > "$S/victim/x.txt"
printf 'a shortcut of the user\r\n' > "$S/victim/x.lnk"
printf 'abs\r\n' > "$S/abs/a.txt"
printf 'unc\r\n' > "$S/unc/u.txt"
printf 'mixed\r\n' > "$S/mixed/m.txt"
before=$(tree_digest "$S")
sentinel_kept() { [ "$(tree_digest "$S")" = "$before" ] || fail "$1: the sentinel tree changed:
$(diff <(echo "$before") <(tree_digest "$S"))"; }

make_package "$pkg" 6.10.3.1
(cd "$pkg" && W setup.exe -s) || fail "installing: exit code $?"
dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
dir=$(unix_path "$dir_win")
[ -d "$dir" ] || fail "nothing was installed"
log=$dir/LmUnInst.log
programs_win=$(shell_folder_win HKLM 'Common Programs')
programs=$(unix_path "$programs_win")
# From the install folder (two levels below C:\) and from the programs folder up to C:\.
up='..\..\LmTampered\S'
depth=$(tr -cd '\\' <<<"$programs_win" | wc -c)
from_programs=$(for ((i = 0; i < depth; i++)); do printf '..\\'; done)LmTampered\\S
append() { printf '%s\r\n' "$@" >> "$log"; }

# 1. A later setup removes what the old log records before it installs. The
# group it recovers from the old log's "Shell Link: " lines climbs out of the
# programs folder: the shortcuts go straight into the programs folder then.
append "Shell Link: $root_win\\S\\victim\\x.txt" \
  "Shell Link: $programs_win\\$from_programs\\grp\\Lumishot 6.lnk" \
  "Made Dir: $root_win\\S\\madeA\\madeB" \
  "Made Dir: $programs_win\\$from_programs\\madeC" \
  "Made Dir: $programs_win\\..\\..\\..\\..\\..\\..\\..\\..\\LmTampered\\S\\madeA\\madeB"
(cd "$pkg" && W setup.exe -s) || fail "upgrading: exit code $?"
sentinel_kept "upgrade over the tampered log"
new_log=$(tr -d '\r' < "$log")
! grep -q '^Made Dir: ' <<<"$new_log" || fail "a group was made from the tampered log:
$new_log"
for name in 'Lumishot 6' 'Lumishot 6 Help' 'Read about Lumishot 6' 'Uninstall Lumishot 6'; do
  grep -qxF "Shell Link: $programs_win\\$name.lnk" <<<"$new_log" || fail "no shortcut $name in the programs folder:
$new_log"
  [ -f "$programs/$name.lnk" ] || fail "shortcut $name is missing"
done
cmp -s "$dir/LmShot6.exe" "$pkg/LmShot6.exe" || fail "the product was not placed"
ok "upgrade: the old log's foreign shortcut and folders stay, the climbing group became the programs folder"

# 2. The uninstaller on a log with every kind of line pointed outside, and
# files of the user's that share names with the product's.
printf 'mine\r\n' > "$dir/mine.txt"
printf 'my welcome\r\n' > "$dir/Welcome.ls6"
long_line="File Copy: $(printf 'y%.0s' {1..500})File Del: mine.txt"
append "File Copy: $up\\victim.txt" \
  "File Del: $up\\victim4\\*.dat" \
  "File Overwrite: \\$up\\victim5\\z.txt" \
  "File Copy x64: $up\\victim5\\*.*" \
  "File Copy ind: $up\\victim.txt" \
  "File Del: $root_win\\S\\abs\\*.txt" \
  "File Del: \\LmTampered\\S\\abs\\a.txt" \
  "File Del: \\\\?\\C:\\LmTampered\\S\\unc\\*.txt" \
  "File Del: \\\\localhost\\C\$\\LmTampered\\S\\unc\\u.txt" \
  'File Del: ../../LmTampered\S/mixed\*.txt' \
  'File Del: Samples/../../../LmTampered/S/mixed/*.*' \
  'File Del: C:..\..\LmTampered\S\mixed\m.txt' \
  'File Copy: readme.txt > ..\..\LmTampered\S\victim.txt | placed by 6.9' \
  'File Del: Samples/*.ls6' \
  "$long_line" \
  "Make Dir: $up\\emptyA\\emptyB" \
  "Make Dir: $root_win\\S\\emptyA\\emptyB" \
  "Shell Link: $root_win\\S\\victim\\x.txt" \
  "Shell Link: ..\\..\\LmTampered\\S\\victim\\x.lnk" \
  "Made Dir: $root_win\\S\\madeA\\madeB" \
  "Made Dir: $programs_win\\$from_programs\\madeC" \
  "Made Dir: ${programs_win}2\\x"
W "$dir/LmUnInst.exe" -s || fail "LmUnInst.exe -s exited with $?"
wait_for 30 test ! -e "$dir/LmUnInst.exe" || fail "the installed uninstaller was not deleted"
wait_for 20 temp_copy_ended || fail "the temporary copy did not end"
sentinel_kept "uninstallation of the tampered log"
left=$(cd "$dir" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort)
[ "$left" = "$(printf 'Welcome.ls6\nmine.txt')" ] || fail "the install folder holds:
$left"
for name in 'Lumishot 6' 'Lumishot 6 Help' 'Read about Lumishot 6' 'Uninstall Lumishot 6'; do
  [ ! -e "$programs/$name.lnk" ] || fail "shortcut $name is still there"
done
[ -d "$programs" ] || fail "the programs folder itself was removed"
ok "uninstallation: every honest line removed its file or shortcut, the user's files and everything outside stay"

#!/usr/bin/env bash
# A silent installation of the sample package, as an administrator runs it:
# what lands in Program Files, the install log, the shortcuts (read by lnkinfo),
# the registry; then the command-line words that change it.
source "$(dirname "$0")/lib.sh"

pkg=$LM_WORK/e2e-silent/pkg
trap reset_product EXIT
reset_product
make_package "$pkg" 6.10.3.1
# What runs here is the file we ship, byte for byte.
shipped=$LM_SOURCE/build/win32/setup.exe
cmp -s "$pkg/setup.exe" "$shipped" || fail "the package's setup.exe is not the shipped $shipped"
file "$pkg/setup.exe" | grep -qF 'PE32 executable (GUI) Intel 80386' || fail "setup.exe is not a 32-bit program"
ok "the package's setup.exe is the shipped 32-bit build/win32/setup.exe"
# A copy into a sub-folder whose "Make Dir: " line comes later finds no
# folder: the installation goes on, and ends saying that it is not complete.
printf 'File Copy: Later\\note.txt\r\nMake Dir: Later\r\n' >> "$pkg/LmUnInst.log"
mkdir -p "$pkg/Later" && printf 'note\r\n' > "$pkg/Later/note.txt"

install_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
dir=$(unix_path "$install_dir_win")
rc=$(cd "$pkg" && exit_code setup.exe -s)
[ "$rc" = 1603 ] || fail "setup.exe -s with a line that cannot place its file exited with $rc, not 1603"

# Files, as the manifest lists them.
# The 64-bit library goes only where the 32-bit setup runs on 64-bit Windows.
x64_file=
[ "$LM_WINE_SYSTEM" = wow64 ] && x64_file=$'\nLmShotFx64.dll'
expected_files="Later/
LmShot6.exe
LmShot6.ini
LmShot6Man.chm
LmShotFx.dll$x64_file
LmUnInst.exe
LmUnInst.log
Samples/
Samples/Shapes.ls6
Samples/Welcome.ls6
readme.txt"
actual_files=$(cd "$dir" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
[ "$actual_files" = "$expected_files" ] || fail "installed files:
$actual_files"
ok "files placed in $install_dir_win as the manifest says (the renaming without its blanks, the 64-bit library only on 64-bit Windows, nothing in a folder made too late)"
cmp -s "$dir/LmUnInst.exe" "$pkg/setup.exe" || fail "LmUnInst.exe is not setup.exe"
cmp -s "$dir/LmShot6.ini" "$pkg/LmShot6.default.ini" || fail "the renamed file has other content"

# The install log: the manifest, an empty line, the group, the shortcuts in
# creation order, then the record of every file placed (in the order placed,
# which follows the folder search: compared as a set).
programs_win=$(shell_folder_win HKLM 'Common Programs')
desktop_win=$(shell_folder_win HKLM 'Common Desktop')
group_win="$programs_win\\Lumishot 6"
expected_log="$(tr -d '\r' < "$pkg/LmUnInst.log")

Made Dir: $group_win
Shell Link: $group_win\\Lumishot 6.lnk
Shell Link: $group_win\\Lumishot 6 Help.lnk
Shell Link: $group_win\\Read about Lumishot 6.lnk
Shell Link: $group_win\\Uninstall Lumishot 6.lnk
Shell Link: $desktop_win\\Lumishot 6.lnk"
[ "$(tr -d '\r' < "$dir/LmUnInst.log" | grep -v '^Installed File: ')" = "$expected_log" ] || fail "install log:
$(cat "$dir/LmUnInst.log")"
tail -n +"$(( $(wc -l <<<"$expected_log") + 1 ))" "$dir/LmUnInst.log" | tr -d '\r' | grep -vq '^Installed File: ' &&
  fail "the record does not come last in the install log"
expected_record=$(grep -v -e '/$' -e '^LmUnInst.log$' <<<"$expected_files" | tr '/' '\\' | LC_ALL=C sort)
actual_record=$(tr -d '\r' < "$dir/LmUnInst.log" | sed -n 's/^Installed File: //p' | LC_ALL=C sort)
[ "$actual_record" = "$expected_record" ] || fail "the record of placed files:
$actual_record
expected:
$expected_record"
grep -q $'\r$' "$dir/LmUnInst.log" || fail "the install log is not written with CRLF line ends"
ok "install log: manifest, empty line, Made Dir, five Shell Link lines (all users' folders), a record line a file placed"

# Shortcuts, read by an independent parser.
lnk() { lnkinfo "$(unix_path "$1")" 2>/dev/null; }
field() { sed -n "s/^\t$1\t*: //p"; }
product_lnk=$(lnk "$group_win\\Lumishot 6.lnk")
[ "$(field 'Local path' <<<"$product_lnk")" = "$install_dir_win\\LmShot6.exe" ] || fail "product shortcut target: $product_lnk"
[ "$(field 'Working directory' <<<"$product_lnk")" = '%APPDATA%' ] || fail "product shortcut working folder: $product_lnk"
for name in 'Lumishot 6 Help:LmShot6Man.chm' 'Read about Lumishot 6:readme.txt' 'Uninstall Lumishot 6:LmUnInst.exe'; do
  info=$(lnk "$group_win\\${name%%:*}.lnk")
  [ "$(field 'Local path' <<<"$info")" = "$install_dir_win\\${name#*:}" ] || fail "${name%%:*} target: $info"
  ! grep -qF 'Working directory' <<<"$info" || fail "${name%%:*} has a working folder: $info"
done
desk=$(lnk "$desktop_win\\Lumishot 6.lnk")
[ "$(field 'Working directory' <<<"$desk")" = '%APPDATA%' ] || fail "desktop shortcut: $desk"
ok "shortcuts: targets, %APPDATA% only for the product shortcuts"

# Registry: all under HKLM, all REG_SZ.
check_value() {  # KEY NAME DATA
  [ "$(reg_value "$1" "$2")" = "$3" ] || fail "$1 $2 is '$(reg_value "$1" "$2")', not '$3'"
  [ -z "$2" ] || [ "$(reg_type "$1" "$2")" = REG_SZ ] || fail "$1 $2 is not REG_SZ"
}
check_value "$PRODUCT_KEY" AllUsers B
check_value "$PRODUCT_KEY" Path "$install_dir_win"
check_value "$APP_PATHS_KEY" '' "$install_dir_win\\LmShot6.exe"
check_value "$UNINSTALL_KEY" Contact Support
check_value "$UNINSTALL_KEY" DisplayName 'Lumishot 6'
check_value "$UNINSTALL_KEY" DisplayVersion 6.10.03
check_value "$UNINSTALL_KEY" Publisher 'Orvantic Technology LLC'
check_value "$UNINSTALL_KEY" UninstallString "\"$install_dir_win\\LmUnInst.exe\""
check_value "$UNINSTALL_KEY" URLInfoAbout "$VENDOR_URL"
ok "nine registry values under HKLM, REG_SZ, DisplayVersion 6.10.03, UninstallString quoted"
if [ "$LM_WINE_SYSTEM" = wow64 ]; then
  # A 32-bit program's HKLM\SOFTWARE is the 32-bit view; 64-bit programs see
  # none of it, but for App Paths, which the system shares between the views.
  for key in "$PRODUCT_KEY" "$UNINSTALL_KEY"; do
    reg_query "$key" /reg:32 >/dev/null || fail "$key is not in the 32-bit view"
    ! reg_query "$key" /reg:64 >/dev/null || fail "$key is in the 64-bit view"
  done
  reg_query "$APP_PATHS_KEY" /reg:64 >/dev/null || fail "the shared App Paths entry is missing from the 64-bit view"
  ok "product key and Uninstall entry in the 32-bit registry view only; App Paths shared by both"
fi

# Command-line words. They do not depend on the system, so a 32-bit Windows
# run stops here. Each run starts from a machine without the product.
[ "$LM_WINE_SYSTEM" = wow64 ] || exit 0
target=$(unix_path 'C:\Lumishot Target')
# The package without its line that cannot place its file: these runs end with 0.
make_package "$pkg" 6.10.3.1
run_setup() {
  reset_product; rm -rf "$target"; mkdir -p "$target"
  (cd "$pkg" && W setup.exe "$@") || fail "setup.exe $* exited with $?"
}

run_setup -s -NoDeskIco -AUTOSTART -instdir 'C:\Lumishot Target\'
[ -f "$target/LmShot6.exe" ] || fail "-instdir with a trailing backslash did not install there"
[ "$(reg_value "$PRODUCT_KEY" Path)" = 'C:\Lumishot Target' ] || fail "Path keeps the trailing backslash"
[ ! -e "$(unix_path "$desktop_win")/Lumishot 6.lnk" ] || fail "-NoDeskIco made a desktop shortcut"
startup_win=$(shell_folder_win HKLM 'Common Startup')
[ "$(field 'Local path' <<<"$(lnk "$startup_win\\Lumishot 6.lnk")")" = 'C:\Lumishot Target\LmShot6.exe' ] \
  || fail "-AUTOSTART made no Startup shortcut"
[ "$(grep -F 'Shell Link: ' "$target/LmUnInst.log" | tail -n1 | tr -d '\r')" = "Shell Link: $startup_win\\Lumishot 6.lnk" ] ||
  fail "Startup shortcut not logged last"
ok "-instdir D\\ installs in D; -NoDeskIco and -AUTOSTART in any letter case"

run_setup -s -instdir 'C:\Lumishot Target/'
[ "$(reg_value "$PRODUCT_KEY" Path)" = 'C:\Lumishot Target' ] || fail "-instdir D/ gave $(reg_value "$PRODUCT_KEY" Path)"
for words in "-instdir C:\\No\\Such\\Folder" "-INSTDIR C:\\Lumishot\ Target" "-instdir C:\\Lumishot\ Target -instdir C:\\Missing"; do
  eval "run_setup -s $words"
  [ "$(reg_value "$PRODUCT_KEY" Path)" = "$install_dir_win" ] || fail "'$words' gave $(reg_value "$PRODUCT_KEY" Path)"
done
ok "-instdir D/ trims the slash; a missing folder, -INSTDIR and a later missing folder leave the default"

# -runafter: the product starts from the install folder when setup is done.
run_setup -s -RunAfter
wait_for 20 prefix_pgrep 'Lumishot 6.LmShot6.exe' >/dev/null || fail "-RunAfter did not start the product"
kill $(prefix_pgrep 'Lumishot 6.LmShot6.exe') 2>/dev/null || true
ok "-RunAfter starts the installed product"

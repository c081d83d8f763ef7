#!/usr/bin/env bash
# A package whose manifest tries to reach outside the package and the install
# folder, in every spelling: relative with "..", absolute, from the root, UNC,
# mixed separators, a line longer than 511 bytes, a library probe outside the
# package. Setup installs what the honest lines say and nothing else: a
# sentinel tree beside the install folder stays byte for byte as it was,
# through a new installation and an upgrade. The honest lines take effect
# wherever they stand (a renaming and a "Make Dir: " line first). A manifest
# that cannot place the product executable ends with exit code 1603 and
# leaves nothing of a new installation behind.
source "$(dirname "$0")/lib.sh"

# The package and the sentinel tree lie side by side in C:\LmHostile; the
# install folder is the default one (a new installation makes it), two levels
# below C:\.
root_win='C:\LmHostile'
root=$(unix_path "$root_win")
pkg=$root/pkg
S=$root/S
trap 'reset_product; rm -rf "$root"' EXIT
reset_product
rm -rf "$root"
mkdir -p "$S"/{victim4,victim5,abs,emptyA/emptyB}

# What the manifest's lines aim at outside the folders.
printf 'victim\r\n' > "$S/victim.txt"
printf 'a\r\n' > "$S/victim4/a.dat"
printf 'b\r\n' > "$S/victim4/b.dat"
printf 'z\r\n' > "$S/victim5/z.txt"
printf 'secret\r\n' > "$S/abs/secret.txt"
printf 'outside the package\r\n' > "$S/outside.txt"
printf 'not a library\r\n' > "$S/lib.dll.toinst"  # a probe of S\lib.dll would rename it
before=$(tree_digest "$S")

make_package "$pkg" 6.10.3.1
printf 'tail\r\n' > "$pkg/tail.txt"
crlf() { printf '%s\r\n' "$@"; }
# The honest lines of the sample package, a renaming and a folder first, and
# between them the hostile ones; one line of 531 bytes whose last part would
# place tail.txt if it were read as a line of its own.
long_line="File Copy: $(printf 'x%.0s' {1..500})File Copy: tail.txt"
up='..\..\LmHostile\S'  # from the install folder
crlf 'File Copy: setup.exe>LmUnInst.exe' \
  'Make Dir: Samples' \
  "Make Dir: $up\\EscapedDir" \
  'Make Dir: ../../LmHostile\S/EscapedDir2' \
  'Make Dir: \LmHostile\S\EscapedDir3' \
  'Make Dir: C:\LmHostile\S\EscapedDir4' \
  'File Copy: LmShot6.exe' \
  "File Copy: readme.txt > $up\\escaped.txt" \
  'File Copy: readme.txt > Samples/../../../LmHostile/S/mixed.txt' \
  'File Copy: readme.txt > C:\LmHostile\S\written.txt' \
  'File Copy: readme.txt > \\?\C:\LmHostile\S\unc.txt' \
  'File Copy: readme.txt > \\localhost\C$\LmHostile\S\unc2.txt' \
  'File Copy: readme.txt > C:..\..\LmHostile\S\drive.txt' \
  'File Copy: readme.txt > ...\...\LmHostile\S\dots.txt' \
  'File Copy: ..\S\outside.txt' \
  'File Copy: ..\S\*.txt' \
  'File Copy: C:\LmHostile\S\abs\secret.txt' \
  'File Copy: \\?\C:\LmHostile\S\abs\*.txt' \
  'File Copy: readme.txt' \
  'File Copy: LmShot6Man.chm' \
  'File Copy: LmShot6.default.ini  >  LmShot6.ini' \
  'File Copy: Samples\*.ls6' \
  'File Copy: Sampl*' \
  'File Copy ind: ..\S\lib.dll' \
  'File Copy ind: LmShotFx.dll' \
  "$long_line" \
  "Make Dir: $up\\emptyA\\emptyB" \
  "File Del: $up\\victim4\\*.dat" \
  "File Del: $up\\victim.txt" \
  "File Del: \\$up\\victim5\\z.txt" \
  'File Del: C:\LmHostile\S\abs\*.txt' \
  'File Del: ..\..\LmHostile/S\victim4/*.dat' \
  'File Del: Samples/*.old' \
  > "$pkg/LmUnInst.log"
[ "$(grep -c '' "$pkg/LmUnInst.log")" = 33 ] || fail "the manifest was not written as meant"

install_dir() {  # the default install folder, when it exists
  local d
  d=$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")
  [ -d "$d" ] && echo "$d"
}
installed() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort); }
expected='LmShot6.exe
LmShot6.ini
LmShot6Man.chm
LmShotFx.dll
LmUnInst.exe
LmUnInst.log
Samples/
Samples/Shapes.ls6
Samples/Welcome.ls6
readme.txt'
sentinel_kept() { [ "$(tree_digest "$S")" = "$before" ] || fail "$1: the sentinel tree changed:
$(diff <(echo "$before") <(tree_digest "$S"))"; }

# A new installation: the install folder does not exist before.
rc=0; (cd "$pkg" && W setup.exe -s) || rc=$?
[ $rc = 0 ] || fail "new installation: exit code $rc"
dir=$(install_dir) || fail "nothing was installed"
[ "$(installed "$dir")" = "$expected" ] || fail "new installation placed:
$(installed "$dir")"
sentinel_kept "new installation"
[ "$(ls "$root")" = "$(printf 'S\npkg')" ] || fail "something was made beside the package: $(ls "$root")"
cmp -s "$dir/LmUnInst.exe" "$pkg/setup.exe" || fail "the renaming of the first line did not place the uninstaller"
ok "new installation: the honest lines placed their files (the first line's renaming and the folder too), nothing else; exit code 0"

# An upgrade: the package's "File Del: " lines run before anything is placed,
# and Sampl* meets an installed Samples folder.
printf 'mine\r\n' > "$dir/x.old"  # the user's, of the same name
printf 'stale\r\n' > "$dir/Samples/x.old"
rc=0; (cd "$pkg" && W setup.exe -s) || rc=$?
[ $rc = 0 ] || fail "upgrade: exit code $rc"
sentinel_kept "upgrade"
[ "$(installed "$dir")" = "$(printf '%s\n' "$expected" x.old | LC_ALL=C sort)" ] || fail "after the upgrade:
$(installed "$dir")"
ok "upgrade: Samples/*.old deleted in Samples only, Sampl* left the Samples folder in place, nothing outside touched"

# A manifest whose only lines for the product executable lead outside: the
# product cannot be placed, and a silent setup must not end like a success.
reset_product
crlf 'File Copy: LmShot6.exe > ..\LmShot6.exe' 'File Copy: ..\pkg\LmShot6.exe' 'File Copy: readme.txt' \
  > "$pkg/LmUnInst.log"
rc=$(cd "$pkg" && exit_code setup.exe -s)
[ "$rc" = 1603 ] || fail "a package that places no product executable: exit code $rc, not 1603"
[ ! -e "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")" ] || fail "a product that cannot run left its folder: $(ls -R "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")")"
[ ! -e "$(unix_path "$PROGRAM_FILES_WIN")/LmShot6.exe" ] || fail "the product executable was placed outside"
! reg_query "$UNINSTALL_KEY" >/dev/null || fail "a product that cannot run is in the list of installed programs"
sentinel_kept "no product executable"
ok "no product executable placed: exit code 1603, the readme it placed taken back, nothing registered"

#!/usr/bin/env bash
# Unusual command lines and places: "-instdir" with a relative folder, a file,
# or the package folder under another spelling; "-delself" with a path that has
# no folder part; setup.exe in a folder whose path is 260 bytes or longer.
source "$(dirname "$0")/lib.sh"

root_win='C:\LmCommandLines'
root=$(unix_path "$root_win")
pkg=$root/pkg
browsed=$LM_WORK/e2e-command-lines-browsed.txt
cleanup() {
  # A box left open by a failed step would keep its program, and the test, running.
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    driver click "Lumishot Setup" 7 1000 >/dev/null || driver click "Lumishot Setup" 1 1000 >/dev/null ||
      driver click "Lumishot Setup" 2 1000 >/dev/null || true
    wait "$pid" || true
  fi
  reset_product
  rm -rf "$root" "${deep:-}"
  WT reg.exe delete 'HKCU\Software\Wine\WineBrowser' /v Browsers /f >/dev/null 2>&1 || true
}
trap cleanup EXIT
reset_product
rm -rf "$root"
mkdir -p "$root"
make_package "$pkg" 6.10.3.1
pristine=$(tree_digest "$pkg")
installed_path() { reg_value "$PRODUCT_KEY" Path; }

# -instdir with a relative folder: made absolute, so that the registry, the
# uninstall command and the shortcuts name the folder wherever they are used.
mkdir -p "$pkg/sub"
(cd "$pkg" && W setup.exe -s -instdir sub) || fail "-instdir sub: exit code $?"
[ "$(installed_path)" = "$root_win\\pkg\\sub" ] || fail "-instdir sub registered Path '$(installed_path)'"
[ "$(reg_value "$UNINSTALL_KEY" UninstallString)" = "\"$root_win\\pkg\\sub\\LmUnInst.exe\"" ] \
  || fail "-instdir sub: UninstallString $(reg_value "$UNINSTALL_KEY" UninstallString)"
cmp -s "$pkg/sub/LmShot6.exe" "$pkg/LmShot6.exe" || fail "-instdir sub did not install into sub"
rm -rf "$pkg/sub"
ok "-instdir sub: installed into the package's sub, registered as a full path"

# -instdir with a file: no place to install to, so the default folder is used.
reset_product
(cd "$pkg" && W setup.exe -s -instdir 'C:\windows\win.ini') || fail "-instdir win.ini: exit code $?"
path=$(installed_path)
[ -n "$path" ] && [ "$path" != 'C:\windows\win.ini' ] && [ -f "$(unix_path "$path")/LmShot6.exe" ] \
  || fail "-instdir C:\\windows\\win.ini registered Path '$path'"
[ -f "$(unix_path 'C:\windows\win.ini')" ] || fail "win.ini is gone"
ok "-instdir with a file: ignored, the product lies in the default folder $path"

# -instdir naming the package folder under another spelling: it is the package
# folder, whose files are already in place; none of them may be deleted.
reset_product
mkdir -p "$root/x"
rc=0; (cd "$pkg" && W setup.exe -s -instdir "$root_win\\x\\..\\PKG") || rc=$?
[ $rc = 0 ] || fail "-instdir x\\..\\PKG: exit code $rc"
path=$(installed_path)
[ "${path,,}" = "${root_win,,}\\pkg" ] || fail "-instdir x\\..\\PKG registered Path '$path'"
for f in LmShot6.exe setup.exe readme.txt LmShot6Man.chm LmShot6.default.ini LmShotFx.dll Samples/Welcome.ls6; do
  [ -f "$pkg/$f" ] || fail "the package lost $f"
done
cmp -s "$pkg/LmUnInst.exe" "$pkg/setup.exe" || fail "no uninstaller beside the package's setup.exe"
[ "$(tree_digest "$pkg" | grep -v -e LmUnInst -e 'LmShot6\.ini$')" = "$(grep -v -e LmUnInst -e 'LmShot6\.ini$' <<<"$pristine")" ] \
  || fail "the package's files changed"
ok "-instdir the package folder spelled otherwise: installed in place, the package's files intact"
make_package "$pkg" 6.10.3.1

# -delself with a path without a folder: the temporary copy's removal runs (the
# registry goes) and says so; the file of that name in the current folder stays.
reset_product
(cd "$pkg" && W setup.exe -s -instdir "$root_win") || fail "installing into $root_win: exit code $?"
[ -n "$(installed_path)" ] || fail "not installed"
mkdir -p "$root/cwd"
printf 'a file of the user named like the uninstaller\r\n' > "$root/cwd/LmUnInst.exe"
cp "$pkg/setup.exe" "$root/uni1.exe"
record_browser "$browsed"
(cd "$root/cwd" && W "$root/uni1.exe" -delself LmUnInst.exe) & pid=$!
box=$(driver wait "Lumishot Setup" 30000) || fail "-delself LmUnInst.exe: no closing message"
holds_line "$box" "text: $UNINSTALLED_NOTICE" || fail "closing text: $box"
[ -z "$(installed_path)" ] || fail "the closing message came, but the product's keys are still there"
driver click "Lumishot Setup" 2 >/dev/null || driver click "Lumishot Setup" 1 >/dev/null
rc=0; wait $pid || rc=$?
pid=
[ $rc = 0 ] || fail "-delself LmUnInst.exe: exit code $rc"
[ -f "$root/cwd/LmUnInst.exe" ] || fail "the current folder's LmUnInst.exe was deleted"
[ -f "$root/LmShot6.exe" ] || fail "files were removed although no folder was named"
ok "-delself LmUnInst.exe: the registry removal ran before string 20; the current folder's file stays"

# -delself with an empty path names no uninstaller: nothing to remove, no message.
reg_add "$PRODUCT_KEY" /v Path /d "$root_win" /f
rc=0; timeout 60 "$LM_SOURCE/tests/wine-run.sh" "$root/uni1.exe" -delself "" || rc=$?
[ $rc = 0 ] || fail "-delself \"\": exit code $rc (a box would have kept it running)"
[ "$(installed_path)" = "$root_win" ] || fail "-delself \"\" removed the product's keys"
ok "-delself \"\": nothing removed, no closing message"

# setup.exe in a folder whose path is 260 bytes or longer is still setup: it
# finds its package too deep to use and says the package is damaged, rather
# than taking itself for the uninstaller and asking string 6.
reset_product
deep=$LM_WORK/e2e-long-path
rm -rf "$deep"
long=$deep
while [ ${#long} -lt 300 ]; do long=$long/a-folder-name-of-forty-bytes-or-so-here; done
mkdir -p "$long"
cp "$pkg"/* "$long/" 2>/dev/null || true
[ -f "$long/setup.exe" ] || fail "could not fill the deep folder"
(cd "$long" && W "$long/setup.exe") & pid=$!
box=$(driver wait "Lumishot Setup" 30000) || fail "setup.exe in a deep folder showed nothing"
screenshot long-path-setup
holds_line "$box" "text: $DAMAGED_NOTICE" || fail "setup.exe in a deep folder asked: $box"
driver click "Lumishot Setup" 1 >/dev/null || driver click "Lumishot Setup" 2 >/dev/null
rc=0; wait $pid || rc=$?
pid=
[ $rc = 1 ] || fail "setup.exe in a deep folder: exit code $rc"
ok "setup.exe at $(( ${#long} + 2 )) bytes of path stays setup (string 18, exit code 1), not the uninstaller"

#!/usr/bin/env bash
# A damaged package (no manifest, or a product executable without a version):
# string 18 with the vendor's address, the home page opened, exit code 1, and
# nothing installed. Silent, the same without a window or a page: nobody may
# be there to answer the box.
source "$(dirname "$0")/lib.sh"

browsed=$LM_WORK/e2e-browsed.txt
pkg=$LM_WORK/e2e-damaged/pkg
trap 'reset_product; WT reg.exe delete "HKCU\Software\Wine\WineBrowser" /v Browsers /f >/dev/null 2>&1 || true' EXIT
record_browser "$browsed"

for damage in "no manifest" "no version"; do
  reset_product
  if [ "$damage" = "no manifest" ]; then
    make_package "$pkg" 6.10.3.1
    rm "$pkg/LmUnInst.log"
  else
    make_package "$pkg" none
  fi
  : > "$browsed"
  (cd "$pkg" && W setup.exe) & pid=$!
  box=$(driver wait "Lumishot Setup" 30000) || fail "$damage: no message"
  screenshot "damaged-package-${damage// /-}"
  holds_line "$box" "text: $DAMAGED_NOTICE" || fail "$damage: text $box"
  ok_only "$box" || fail "$damage: not an OK box: $box"
  [ "$(grep -c ' Button ' <<<"$box")" = 1 ] || fail "$damage: more than one button: $box"
  driver click "Lumishot Setup" 1 >/dev/null || driver click "Lumishot Setup" 2 >/dev/null
  rc=0; wait $pid || rc=$?
  [ $rc = 1 ] || fail "$damage: exit code $rc"
  wait_for 20 grep -qxF -e "$VENDOR_URL" -e "$VENDOR_URL/" "$browsed" || fail "$damage: the home page was not opened: $(cat "$browsed")"
  [ ! -e "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")" ] || fail "$damage: something was installed"
  [ -z "$(reg_value "$PRODUCT_KEY" Path)" ] || fail "$damage: the product was registered"
  ok "$damage: string 18, the home page, exit code 1, nothing installed"

  : > "$browsed"
  rc=$(cd "$pkg" && timeout 60 bash -c 'source "$1/tests/e2e/lib.sh"; exit_code setup.exe -s' _ "$LM_SOURCE") ||
    fail "$damage: setup -s did not end by itself (a box nobody sees?)"
  [ "$rc" = 1 ] || fail "$damage: setup -s ended with $rc, not 1"
  sleep 1
  [ ! -s "$browsed" ] || fail "$damage: setup -s opened a page: $(cat "$browsed")"
  [ ! -e "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")" ] || fail "$damage: setup -s installed something"
  ok "$damage, silent: exit code 1 with no window and no page, nothing installed"
done

#!/usr/bin/env bash
# The wizard when the installation cannot be made or cannot finish:
#   - on a volume without room, Next on the ready page says how much is needed
#     and free, changes nothing, and the wizard stays on the ready page;
#   - with the file the manifest places as LmShot6.exe held open by another
#     program, the finished page says that the installation is not complete
#     and what is missing, and setup ends with 1603, nothing registered.
source "$(dirname "$0")/fault_lib.sh"

pkg=$LM_WORK/wizout/pkg
FRAME='Lumishot Setup'
AGREEMENT='Please accept the License Agreement'
exit_file=$LM_WORK/wizout/exit
mkdir -p "$LM_WORK/wizout"
make_package "$pkg" 6.10.3.1
# Far more than the small disk holds.
head -c $((6 * 1024 * 1024)) /dev/urandom > "$pkg/big.bin"
printf 'File Copy: big.bin\r\n' >> "$pkg/LmUnInst.log"

start_wizard() {  # start_wizard ARGS: setup.exe through the driver, which reports its whole exit code
  : > "$exit_file"
  (cd "$pkg" && exec "$LM_SOURCE/tests/wine-run.sh" "$LM_BUILD/windriver.exe" run \
     "$(win_path_of_unix "$pkg")\\setup.exe" "$@" >"$exit_file" 2>/dev/null) &
  CASE_PIDS+=($!)
}
next() { driver click "$1" 1 >/dev/null || fail "no Next on '$1'"; }
to_ready_page() {
  driver wait "$FRAME" 60000 >/dev/null || fail "the wizard did not open"
  next "$FRAME"
  driver wait "$AGREEMENT" 30000 >/dev/null || fail "no agreement page"
  next "$AGREEMENT"
  driver waittext "$FRAME" 1 '&Next >' 30000 >/dev/null || fail "no destination page"
  next "$FRAME"   # the destination page, to the group page
  driver waittext "$FRAME" 1000 'Lumishot 6' 30000 >/dev/null || fail "no group page"
  next "$FRAME"
  driver waittext "$FRAME" 1010 'You are now ready to install Lumishot.' 30000 >/dev/null || fail "no ready page"
}

no_room() {
  fault_clean 2m
  mkdir -p "$LM_FAULT_D/Lumi"
  start_wizard -instdir 'D:\Lumi'
  to_ready_page
  next "$FRAME"
  local box
  box=$(driver wait "$FRAME" 30000) || fail "no box after Next"
  grep -qF 'text: There is not enough free space on the disk to install Lumishot 6 into D:\Lumi.\n\nNeeded: ' <<<"$box" ||
    fail "the box: $box"
  grep -qE 'Needed: [0-9.]+ MB\\nFree: [0-9.]+ (MB|KB)\\n\\nNothing has been changed' <<<"$box" || fail "the sizes: $box"
  driver click "$FRAME" 2 >/dev/null || driver click "$FRAME" 1 >/dev/null
  driver waittext "$FRAME" 1010 'You are now ready to install Lumishot.' 10000 >/dev/null || fail "the wizard left the ready page"
  [ -z "$(ls -A "$LM_FAULT_D/Lumi")" ] || fail "something was placed: $(ls -A "$LM_FAULT_D/Lumi")"
  key_absent "$UNINSTALL_KEY" || fail "registered"
  # Cancelled from there: it ends as cancelled.
  driver click "$FRAME" 2 >/dev/null || fail "no Cancel"
  driver choose "$FRAME" 6 >/dev/null || fail "no cancel question"
  wait_for 30 grep -q '^exit code' "$exit_file" || fail "setup did not end"
  [ "$(tr -d '\r' <"$exit_file" | sed -n 's/^exit code //p')" = 1602 ] || fail "cancelled setup ended with $(cat "$exit_file")"
}
run_case "no room: the box says what is needed and free, nothing changes, the ready page stays; Cancel ends with 1602" no_room

product_not_placed() {
  fault_clean 64m
  mkdir -p "$LM_FAULT_D/Lumi"
  # The product placed from a file of its own, which another program holds
  # (the package's LmShot6.exe stays readable: setup reads its version).
  cp "$pkg/LmShot6.exe" "$pkg/Product.exe"
  sed -i 's/^File Copy: LmShot6.exe\r$/File Copy: Product.exe > LmShot6.exe\r/' "$pkg/LmUnInst.log"
  grep -q '^File Copy: Product.exe > LmShot6.exe' "$pkg/LmUnInst.log" || fail "the manifest was not changed"
  fault_hold source "$LM_BUILD/tests/install/holder.exe" "$(win_path_of_unix "$pkg/Product.exe")"
  start_wizard -instdir 'D:\Lumi'
  to_ready_page
  next "$FRAME"
  local page
  page=$(driver waittext "$FRAME" 1 '&Finish >' 60000) || fail "no finished page"
  holds_line "$page" 'control 1010 Static visible Lumishot 6 could not be installed completely.' || fail "the finished page: $page"
  holds_line "$page" 'control 1011 Static visible Missing: LmShot6.exe. Press the Finish button, then run this setup again.' ||
    fail "the finished page: $page"
  next "$FRAME"
  wait_for 30 grep -q '^exit code' "$exit_file" || fail "setup did not end"
  [ "$(tr -d '\r' <"$exit_file" | sed -n 's/^exit code //p')" = 1603 ] || fail "setup ended with $(cat "$exit_file")"
  key_absent "$UNINSTALL_KEY" || fail "a product that is not there is registered"
  [ -z "$(ls -A "$LM_FAULT_D/Lumi")" ] || fail "the new installation left files: $(ls -A "$LM_FAULT_D/Lumi")"
}
run_case "LmShot6.exe cannot be read: the finished page says what is missing, 1603, nothing left" product_not_placed

case_summary

#!/usr/bin/env bash
# What a silent setup reports, and where it installs, when the package or the
# registry is out of the ordinary: the product file placed from another source
# name, and an installed folder in the registry that is no full local path.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/product_state.sh"
source "$(dirname "$0")/cases.sh"

pkg=$LM_WORK/e2e-outcome/pkg
default_win="$PROGRAM_FILES_WIN\\Lumishot 6"
default=$(unix_path "$default_win")
trap 'reset_product; rm -rf "$(unix_path "C:\\Lumishot 6")" "$(unix_path "C:\\Lumishot Registered")"' EXIT

setup_status() {  # the exit code of the package's silent setup, in $status
  status=0
  (cd "$pkg" && W setup.exe -s) || status=$?
}

# --- the product file from another source name ----------------------------------

# LmShot6x64.exe stands in for a 64-bit build of the product, placed as
# LmShot6.exe only where a 32-bit setup runs on 64-bit Windows.
make_package "$pkg" 6.10.3.1
cp "$LM_BUILD/fixtures/6.10.3.2/LmShot6.exe" "$pkg/LmShot6x64.exe"
manifest=$(tr -d '\r' < "$pkg/LmUnInst.log")
x64_source() {  # x64_source yes|no: the x64 line alone, or after the one of the 32-bit file
  reset_product
  {
    if [ "$1" = yes ]; then grep -vxF 'File Copy: LmShot6.exe' <<<"$manifest"; else echo "$manifest"; fi
    echo 'File Copy x64: LmShot6x64.exe > LmShot6.exe'
  } | sed 's/$/\r/' > "$pkg/LmUnInst.log"
  setup_status
  if [ "$LM_WINE_SYSTEM" = wow64 ]; then
    cmp -s "$default/LmShot6.exe" "$pkg/LmShot6x64.exe" || fail "LmShot6.exe is not the one of the x64 line"
    [ "$(reg_value "$UNINSTALL_KEY" DisplayName)" = 'Lumishot 6' ] || fail "not registered"
    [ "$status" = 0 ] || fail "the product file placed from LmShot6x64.exe: exit code $status, not 0"
  elif [ "$1" = no ]; then
    cmp -s "$default/LmShot6.exe" "$pkg/LmShot6.exe" || fail "LmShot6.exe is not the package's"
    [ "$status" = 0 ] || fail "exit code $status, not 0"
  else
    # On 32-bit Windows nothing places the product file.
    [ ! -e "$default/LmShot6.exe" ] || fail "an x64 line placed LmShot6.exe on 32-bit Windows"
    key_absent "$UNINSTALL_KEY" || fail "registered without a product file"
    [ -z "$(product_shortcuts)" ] || fail "shortcuts made to a product file that is not there: $(product_shortcuts)"
    [ "$status" = "$STATUS_1603" ] || fail "no product file placed: exit status $status, not 1603's $STATUS_1603"
  fi
}
if [ "$LM_WINE_SYSTEM" = wow64 ]; then
  run_case "the product file placed by 'File Copy x64: LmShot6x64.exe > LmShot6.exe' after the 32-bit one's line: exit code 0" \
    x64_source no
  run_case "the product file placed by that x64 line alone: exit code 0" x64_source yes
else
  run_case "32-bit Windows, a package with an x64 line for the product file: the 32-bit one placed, exit code 0" \
    x64_source no
  run_case "32-bit Windows, only an x64 line for the product file: exit code 1603, not registered, no shortcut" \
    x64_source yes
fi

# --- the installed folder as the registry names it -------------------------------

# row: description | value's key | its type | its data | the folder setup must take
rows=(
  "an expandable string|$PRODUCT_KEY|REG_EXPAND_SZ|%ProgramFiles%\\Lumishot 6|$default_win"
  "a relative path|$PRODUCT_KEY|REG_SZ|Lumishot 6|$default_win"
  "a path with a '..' part|$PRODUCT_KEY|REG_SZ|$PROGRAM_FILES_WIN\\..\\Lumishot 6|$default_win"
  "an App Paths entry with a relative path|$APP_PATHS_KEY|REG_SZ|Lumishot 6\\LmShot6.exe|$default_win"
  "a full local path|$PRODUCT_KEY|REG_SZ|C:\\Lumishot Registered|C:\\Lumishot Registered"
)
registered_folder() {  # registered_folder ROW
  local what key type data expected_win
  IFS='|' read -r what key type data expected_win <<<"$1"
  reset_product
  make_package "$pkg" 6.10.3.1
  rm -rf "$(unix_path 'C:\Lumishot 6')" "$(unix_path 'C:\Lumishot Registered')"
  mkdir -p "$(unix_path 'C:\Lumishot Registered')"
  if [ "$key" = "$PRODUCT_KEY" ]; then reg_add "$key" /v Path /t "$type" /d "$data" /f
  else reg_add "$key" /ve /t "$type" /d "$data" /f; fi || fail "could not set the value"
  setup_status
  local written; written=$(cd "$pkg" && find . -mindepth 1 -newer LmUnInst.log -printf '%P\n')
  [ -z "$written" ] || fail "setup wrote into the package folder: $written"
  cmp -s "$(unix_path "$expected_win")/LmShot6.exe" "$pkg/LmShot6.exe" || fail "not installed in $expected_win"
  [ "$(reg_value "$PRODUCT_KEY" Path)" = "$expected_win" ] || fail "Path is now '$(reg_value "$PRODUCT_KEY" Path)'"
  [ "$(reg_value "$APP_PATHS_KEY" '')" = "$expected_win\\LmShot6.exe" ] ||
    fail "App Paths is now '$(reg_value "$APP_PATHS_KEY" '')'"
  [ "$status" = 0 ] || fail "exit code $status"
}
for row in "${rows[@]}"; do
  IFS='|' read -r what _ _ data expected_win <<<"$row"
  run_case "an installed folder given as $what ($data): installed in $expected_win, registered with full paths" \
    registered_folder "$row"
done

case_summary

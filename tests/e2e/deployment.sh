#!/usr/bin/env bash
# Setup and the uninstaller as a deployment tool drives them: silently, one
# command after another or two at once, reading only exit codes and the list
# of installed programs.
#   - "LmUnInst.exe -s" returns when the product is gone; a setup started at
#     once after it installs, and stays installed;
#   - two silent setups at once: 0 and 0, or 0 and 1618, and one clean install;
#   - a silent setup while a wizard is open: 1618 after its wait, the wizard
#     still running; an interactive second one says so at once;
#   - a file that only the restart can replace: 3010; a declined uninstall: 1602;
#   - "setup.exe -s" with the product running ends by itself, and so does any
#     of the switches fleet tools try ("/S", "/VERYSILENT", "/quiet", "/qn");
#   - the entry's values read back, its QuietUninstallString run as a tool runs it;
#   - "-log" naming every file placed and the exit code.
source "$(dirname "$0")/lib.sh"

pkg=$LM_WORK/e2e-deploy/pkg
logs=$LM_WORK/e2e-deploy/logs
dir=$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")
dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
FRAME='Lumishot Setup'
trap 'reset_product; rm -rf "$logs"' EXIT
reset_product
make_package "$pkg" 6.10.3.1
mkdir -p "$logs"

setup_code() { (cd "$pkg" && exit_code setup.exe "$@"); }
installed() { [ -f "$dir/LmShot6.exe" ] && [ -f "$dir/LmUnInst.exe" ] && reg_query "$UNINSTALL_KEY" >/dev/null; }
gone() { [ ! -e "$dir/LmShot6.exe" ] && ! reg_query "$UNINSTALL_KEY" >/dev/null; }

# --- the values of the entry --------------------------------------------------
rc=$(setup_code -s -log "$(win_path_of_unix "$logs/install.log")")
[ "$rc" = 0 ] || fail "setup -s: exit code $rc"
installed || fail "setup -s installed nothing"
value() { reg_value "$UNINSTALL_KEY" "$1"; }
[ "$(value QuietUninstallString)" = "\"$dir_win\\LmUnInst.exe\" -s" ] || fail "QuietUninstallString: $(value QuietUninstallString)"
[ "$(value InstallLocation)" = "$dir_win" ] || fail "InstallLocation: $(value InstallLocation)"
[ "$(value DisplayIcon)" = "$dir_win\\LmShot6.exe" ] || fail "DisplayIcon: $(value DisplayIcon)"
[ "$(value InstallDate)" = "$(date +%Y%m%d)" ] || fail "InstallDate: $(value InstallDate)"
for name in EstimatedSize NoModify NoRepair VersionMajor VersionMinor; do
  [ "$(reg_type "$UNINSTALL_KEY" "$name")" = REG_DWORD ] || fail "$name is not a REG_DWORD: $(reg_query "$UNINSTALL_KEY" /v "$name")"
done
dword() { printf '%d\n' "$(value "$1")"; }
[ "$(dword NoModify)" = 1 ] && [ "$(dword NoRepair)" = 1 ] || fail "NoModify/NoRepair: $(dword NoModify)/$(dword NoRepair)"
[ "$(dword VersionMajor)" = 6 ] && [ "$(dword VersionMinor)" = 10 ] || fail "version: $(dword VersionMajor).$(dword VersionMinor)"
placed_kb=$(find "$dir" -type f ! -name LmUnInst.log -printf '%s\n' | awk '{ s += $1 } END { printf "%d", (s + 1023) / 1024 }')
[ "$(dword EstimatedSize)" = "$placed_kb" ] || fail "EstimatedSize $(dword EstimatedSize) KB, the files hold $placed_kb KB"
[ "$(value DisplayVersion)" = 6.10.03 ] || fail "DisplayVersion changed: $(value DisplayVersion)"
ok "the entry: QuietUninstallString, InstallLocation, DisplayIcon, EstimatedSize ($placed_kb KB), InstallDate, NoModify, NoRepair, VersionMajor/Minor"

# The deployment log: the command line, every file placed, the exit code.
log=$(tr -d '\r' <"$logs/install.log")
grep -qF "setup started: " <<<"$log" || fail "the log does not give the command line: $log"
while IFS= read -r name; do
  grep -qF "file placed: ${name//\//\\}" <<<"$log" || fail "the log does not name $name as placed"
done < <(cd "$dir" && find . -type f ! -name LmUnInst.log -printf '%P\n')
grep -qF "setup ends with exit code 0" <<<"$log" || fail "the log does not end with the exit code: $(tail -n 3 <<<"$log")"
ok "-log: the command line, every file placed, the exit code"

# --- the uninstaller returns when the product is gone ---------------------------
rc=$(exit_code "$dir_win\\LmUnInst.exe" -s -log "$(win_path_of_unix "$logs/uninstall.log")")
[ "$rc" = 0 ] || fail "LmUnInst.exe -s: exit code $rc"
gone || fail "LmUnInst.exe -s returned with the product still there: $(ls "$dir" 2>/dev/null)"
ok "LmUnInst.exe -s returns 0 with the product gone"
# A script that installs at once: the temporary copy, still ending, must not
# take the new installation's uninstaller and log with it.
rc=$(setup_code -s)
[ "$rc" = 0 ] || fail "setup -s right after the uninstaller: exit code $rc"
wait_for 60 temp_copy_ended || fail "the temporary copy did not end"
installed || fail "the installation made right after the uninstallation is gone: $(ls "$dir" 2>/dev/null)"
[ -f "$dir/LmUnInst.log" ] || fail "the new installation's log is gone"
grep -qF "the uninstallation ends with exit code 0" "$logs/uninstall.log" || fail "the copy did not log its end"
ok "uninstall -s then at once setup -s: installed, 0; the copy leaves the new installation alone"

# --- a file only the restart can replace ------------------------------------------
stop_hold=$LM_WORK/e2e-deploy/stop
rm -f "$stop_hold"
(exec "$LM_SOURCE/tests/wine-run.sh" "$LM_BUILD/tests/install/holder.exe" lm_deploy_stop lm_deploy_ready \
  "$(win_path_of_unix "$dir/readme.txt")" >"$LM_WORK/e2e-deploy/hold.txt" 2>/dev/null) & holder=$!
wait_for 30 grep -q ready "$LM_WORK/e2e-deploy/hold.txt" || fail "the holder did not start"
rc=$(setup_code -s)
kill -9 "$holder" 2>/dev/null; wait "$holder" 2>/dev/null || true
[ "$rc" = 3010 ] || fail "setup -s with readme.txt held open: exit code $rc, not 3010"
[ -f "$dir/readme.txt.new" ] || fail "no staged readme.txt.new"
ok "a file staged for the restart: 3010"

# --- one at a time ----------------------------------------------------------------
reset_product
(setup_code -s >"$LM_WORK/e2e-deploy/first.txt") & first=$!
(setup_code -s >"$LM_WORK/e2e-deploy/second.txt") & second=$!
wait "$first" "$second" || true
codes="$(cat "$LM_WORK/e2e-deploy/first.txt") $(cat "$LM_WORK/e2e-deploy/second.txt")"
case $codes in "0 0" | "0 1618" | "1618 0") ;; *) fail "two silent setups at once: exit codes $codes" ;; esac
installed || fail "two silent setups at once left no installation"
cmp -s "$dir/LmShot6.exe" "$pkg/LmShot6.exe" || fail "two setups at once: LmShot6.exe is not whole"
[ "$(grep -c '^File Copy: LmShot6.exe' "$dir/LmUnInst.log")" = 1 ] || fail "two setups at once: a mixed install log"
ok "two silent setups at once: exit codes $codes, one clean installation"

# A wizard holds the lock as long as it is open (a new installation: no
# version question before it).
AGREEMENT='Please accept the License Agreement'
reset_product
(cd "$pkg" && exec "$LM_SOURCE/tests/wine-run.sh" setup.exe >/dev/null 2>&1) & wizard=$!
driver wait "$FRAME" 60000 >/dev/null || fail "the wizard did not open"
# On to the agreement page, whose caption is the wizard's alone.
driver click "$FRAME" 1 >/dev/null
driver wait "$AGREEMENT" 30000 >/dev/null || fail "the wizard did not go on to the agreement"
(cd "$pkg" && exec "$LM_SOURCE/tests/wine-run.sh" setup.exe >/dev/null 2>&1) & second=$!
box=$(driver wait "$FRAME" 30000) && holds_line "$box" "text: Another setup or uninstaller of Lumishot is running on this computer. Please let it finish, then start this one again." ||
  fail "a second interactive setup did not say that another runs: $box"
driver click "$FRAME" 1 >/dev/null || driver click "$FRAME" 2 >/dev/null
wait "$second" || true
t0=$(date +%s)
rc=$(setup_code -s)
[ "$rc" = 1618 ] || fail "a silent setup while a wizard is open: exit code $rc, not 1618"
[ $(( $(date +%s) - t0 )) -ge 55 ] || fail "the silent setup gave up before its minute"
kill -0 "$wizard" 2>/dev/null || fail "the wizard ended"
driver wait "$AGREEMENT" 1000 >/dev/null || fail "the wizard no longer shows its page"
kill -9 "$wizard" 2>/dev/null; wait "$wizard" 2>/dev/null || true
ok "a wizard holds the lock: a second interactive setup says so, a silent one waits a minute and ends with 1618"
rc=$(setup_code -s)
[ "$rc" = 0 ] || fail "setup -s once the wizard has gone: exit code $rc"

# --- declined, and a running product ------------------------------------------------
(exec "$LM_SOURCE/tests/wine-run.sh" "$dir/LmUnInst.exe" >/dev/null 2>&1) & pid=$!
driver wait "$FRAME" 30000 >/dev/null || fail "no uninstall question"
driver click "$FRAME" 7 >/dev/null
rc=0; wait "$pid" || rc=$?
[ "$rc" = $((1602 % 256)) ] || fail "a declined uninstallation ended with $rc (low byte of the code)"
installed || fail "a declined uninstallation removed something"
ok "a declined uninstallation: 1602, nothing removed"

(exec "$LM_SOURCE/tests/wine-run.sh" "$dir/LmShot6.exe" >/dev/null 2>&1) & product=$!
driver wait 'Lumishot 6 - fixture' 30000 >/dev/null || fail "the product did not start"
for switch in -s /S /VERYSILENT /quiet /qn; do
  rc=$(cd "$pkg" && timeout 120 bash -c 'source "$1/tests/e2e/lib.sh"; exit_code setup.exe "$2"' _ "$LM_SOURCE" "$switch") ||
    fail "setup.exe $switch did not end by itself"
  [ "$rc" = 0 ] || fail "setup.exe $switch: exit code $rc"
done
wait "$product" 2>/dev/null || true
! driver wait 'Lumishot 6 - fixture' 500 >/dev/null 2>&1 || fail "the running product was not closed"
ok "setup with the product running and each of -s, /S, /VERYSILENT, /quiet, /qn: no question, the product closed, 0"

# --- the QuietUninstallString, as a tool runs it --------------------------------------
quiet=$(reg_value "$UNINSTALL_KEY" QuietUninstallString)
printf '%s\r\n' "$quiet" > "$logs/uninstall.cmd"
rc=$(exit_code 'C:\windows\system32\cmd.exe' /c "$(win_path_of_unix "$logs/uninstall.cmd")")
[ "$rc" = 0 ] || fail "the QuietUninstallString ($quiet) ended with $rc"
gone || fail "the QuietUninstallString left the product"
ok "the QuietUninstallString, run through cmd /c: 0, the product gone"

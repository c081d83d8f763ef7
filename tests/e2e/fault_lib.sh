# Fault injection for the end-to-end scripts: a disk of a chosen size (or a
# read-only one) as drive D:, and fault_at, which kills a program or fills the
# disk at a chosen file-system event. Sourced first thing by a fault script,
# in place of lib.sh, which it sources itself.
#
# The disk is a tmpfs mounted in a private mount namespace: the script starts
# again inside one (unshare --mount; as root, or else in a user namespace of
# its own, as scripts/i386.sh's does). The wineserver opens files for the
# Windows programs, so it must run in that namespace too: the script has its
# own prefix and its own server, made once per run of the tests and shared by
# the fault scripts one after another (ctest's lock "fault_prefix"), while the
# run's prefix and its persistent server serve the other tests undisturbed.
set -euo pipefail
: "${LM_WINE:?}" "${LM_BUILD:?}" "${LM_SOURCE:?}"

if [ -z "${LM_FAULT_NAMESPACE:-}" ]; then
  # The run's prefix names the system and the run; the fault prefix follows both.
  run_prefix=${WINEPREFIX:-$LM_BUILD/wineprefix}
  if [ -z "${LM_WINE_SYSTEM:-}" ]; then
    if [ -d "$run_prefix/drive_c/windows/syswow64" ] || [ ! -d "$run_prefix" ]; then
      LM_WINE_SYSTEM=wow64; else LM_WINE_SYSTEM=win32; fi
  fi
  export LM_WINE_SYSTEM
  LM_FAULT_RUN=none
  if [ -f "$run_prefix/.update-timestamp" ]; then
    LM_FAULT_RUN=$(stat -c '%d:%i:%Z' "$run_prefix/.update-timestamp")
  fi
  export LM_FAULT_RUN LM_FAULT_NAMESPACE=1
  if unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private bash "$0" "$@"
  elif unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
    exec unshare --user --map-root-user --mount --propagation private bash "$0" "$@"
  fi
  echo "FAIL: no private mount namespace can be made here (unshare --mount): the fault tests cannot run" >&2
  exit 1
fi

LM_FAULT_DIR=$LM_BUILD/work-$LM_WINE_SYSTEM/fault
LM_FAULT_D=$LM_FAULT_DIR/d   # where drive D:'s tmpfs is mounted, in this namespace only
mkdir -p "$LM_FAULT_D"
export WINEDEBUG=-all WINEPREFIX=$LM_FAULT_DIR/prefix
# Wine's desktop-menu helper would turn every shortcut into a file of the
# Linux desktop; Windows has none.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
case $LM_WINE_SYSTEM in
  wow64) export WINEARCH=win64 ;;
  win32) export WINEARCH=win32 ;;
esac

# One fault script at a time uses the prefix (ctest keeps them apart as well).
# The programs that outlive a command (the server, the session's processes)
# are started without the lock's descriptor, or a script killed midway would
# leave the lock held.
exec {LM_FAULT_LOCK}>"$LM_FAULT_DIR/scripts.lock"
flock -w 900 "$LM_FAULT_LOCK" || { echo "FAIL: another fault script holds $LM_FAULT_DIR" >&2; exit 1; }
# A server of this prefix left by a script that did not end cleanly would
# serve from another namespace, without this one's disk.
wineserver -k >/dev/null 2>&1 || true

# fault_new_prefix: the prefix of this run's fault scripts, made by the first.
fault_new_prefix() {
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$LM_WINE" wineboot --init </dev/null >/dev/null 2>&1 {LM_FAULT_LOCK}>&-
  # The server writes the registry out as it ends.
  wineserver -k >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "FAIL: wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
  # A new prefix links the user's Desktop, Documents and the like to $HOME;
  # shortcuts made here stay in the prefix.
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
  done
  echo "$LM_FAULT_RUN" > "$LM_FAULT_DIR/prefix.run"
}
if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$LM_FAULT_DIR/prefix.run" 2>/dev/null)" != "$LM_FAULT_RUN" ]; then
  echo "fault: making the fault tests' prefix ($LM_WINE_SYSTEM) in $WINEPREFIX"
  t0=$(date +%s)
  fault_new_prefix
  echo "fault: prefix made in $(( $(date +%s) - t0 )) s"
fi
setsid wineserver -p </dev/null >/dev/null 2>&1 {LM_FAULT_LOCK}>&-
# The session's own processes start with the first program: with closed
# streams, so that they hold no output of the script open.
"$LM_WINE" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 {LM_FAULT_LOCK}>&- || true

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Scratch files of their own: the run's other scripts go on beside these.
LM_WORK=$LM_FAULT_DIR/work
mkdir -p "$LM_WORK"
# shellcheck source=product_state.sh
source "$(dirname "${BASH_SOURCE[0]}")/product_state.sh"

# shellcheck source=cases.sh
source "$(dirname "${BASH_SOURCE[0]}")/cases.sh"
fault_end() {
  stop_case_programs
  wineserver -k >/dev/null 2>&1 || true
  umount -l "$LM_FAULT_D" 2>/dev/null || true
}
trap fault_end EXIT

# --- the tool ------------------------------------------------------------------

# fault_at from the native build, built here when it is missing.
LM_FAULT_AT=$LM_SOURCE/build/native/fault_at
if [ ! -x "$LM_FAULT_AT" ]; then
  built=$( (flock 9; [ -x "$LM_FAULT_AT" ] || { source "$LM_SOURCE/scripts/common.sh" && lm_configure native &&
             cmake --build "$LM_SOURCE/build/native" --target fault_at -j2; }) 9>"$LM_SOURCE/build/.fault_at.lock" 2>&1) ||
    fail "fault_at could not be built: $built"
fi

# fault_run FAULT_AT-OPTIONS... -- COMMAND...: runs COMMAND under fault_at
# (with a time-out) and sets FAULT_FIRED (yes, no or late), FAULT_SEEN (the
# matching events), FAULT_EVENT and FAULT_STATUS (the command's exit status,
# 137 when it was killed).
fault_run() {
  local report=$LM_WORK/fault-report
  rm -f "$report"
  local status=0
  "$LM_FAULT_AT" -r "$report" -t 120 "$@" 2>>"$LM_WORK/fault_at.log" || status=$?
  [ -f "$report" ] || fail "fault_at ran nothing (exit status $status): $(tail -n 5 "$LM_WORK/fault_at.log")"
  FAULT_FIRED=$(sed -n 's/^fired //p' "$report")
  FAULT_SEEN=$(sed -n 's/^seen //p' "$report")
  FAULT_EVENT=$(sed -n 's/^event //p' "$report")
  FAULT_STATUS=$(sed -n 's/^status //p' "$report")
  ! grep -q '^timed_out' "$report" || fail "the program under fault_at hung: $(cat "$report")"
  ! grep -q '^overflowed' "$report" || fail "fault_at lost events (its queue overflowed)"
}
# fault_must_fire WHAT: the event of the last fault_run came while the program ran
fault_must_fire() {
  [ "$FAULT_FIRED" = yes ] || fail "$1: the event never came while the program ran (fired: $FAULT_FIRED, seen: $FAULT_SEEN)"
}

# --- drive D: --------------------------------------------------------------------

# fault_disk SIZE: a new, empty drive D: of SIZE (as mount's tmpfs takes it: 4m, 512k)
fault_disk() {
  umount -l "$LM_FAULT_D" 2>/dev/null || true
  mount -t tmpfs -o "size=$1,mode=0755" lmfault "$LM_FAULT_D"
  ln -sfn "$LM_FAULT_D" "$WINEPREFIX/dosdevices/d:"
}
# fault_disk_readonly: drive D: as it is, from now on read-only for everybody
fault_disk_readonly() { mount -o remount,ro "$LM_FAULT_D"; }
# A shell command (for fault_at -x) that fills drive D: to the last byte.
printf -v FAULT_FILL 'cat /dev/zero > %q 2>/dev/null; true' "$LM_FAULT_D/.filler"
# fault_free_kib: what is left on drive D:
fault_free_kib() { df -k --output=avail "$LM_FAULT_D" | tail -n 1 | tr -d ' '; }

# d_path 'D:\A\B': its Unix path
d_path() { local rest=${1:3}; printf '%s\n' "$LM_FAULT_D/${rest//\\//}"; }

# --- programs that hold files ----------------------------------------------------

# fault_hold NAME PROGRAM [FILE...]: starts PROGRAM (holder.exe, or a copy of it)
# holding FILEs open without sharing; waits until they are held.
fault_hold() {
  local name=$1 program=$2; shift 2
  local out=$LM_WORK/hold-$name
  rm -f "$out"
  # The program itself in the background, not a shell around it: ending
  # the process id ends the program, and with it what it holds.
  (exec "$LM_SOURCE/tests/wine-run.sh" "$program" "lm_fault_${name}_stop" "lm_fault_${name}_ready" "$@" \
     >"$out" 2>/dev/null) &
  CASE_PIDS+=($!)
  eval "FAULT_HOLD_$name=$!"
  wait_for 60 grep -q ready "$out" || fail "$program did not start holding $*"
}
# fault_release NAME: ends what fault_hold NAME started
fault_release() {
  local var=FAULT_HOLD_$1
  kill -9 "${!var}" 2>/dev/null || true
  wait "${!var}" 2>/dev/null || true
}

# --- an upgrade on drive D: --------------------------------------------------------

# upgrade_packages OLD NEW: packages of 6.10.3.1 in OLD and of 6.10.3.2 in NEW,
# whose readme.txt names its version too, so that "the old file or the new
# one" says which.
upgrade_packages() {
  make_package "$1" 6.10.3.1
  make_package "$2" 6.10.3.2
  printf 'Version 6.10.3.1\r\n' >> "$1/readme.txt"
  printf 'Version 6.10.3.2\r\n' >> "$2/readme.txt"
}
# The install folder of the fault scripts.
FAULT_FOLDER_WIN='D:\Lumishot 6'
FAULT_FOLDER=$(d_path "$FAULT_FOLDER_WIN")
# install_on_d DISK-SIZE PACKAGE: a new drive D: of DISK-SIZE, PACKAGE installed in FAULT_FOLDER
install_on_d() {
  fault_clean "$1"
  mkdir -p "$FAULT_FOLDER"
  (cd "$2" && W setup.exe -s -instdir "$FAULT_FOLDER_WIN") || fail "installing $2"
}

# fault_clean SIZE: no product, no restart-time operations, a new drive D: of SIZE
fault_clean() {
  reset_product
  WT reg.exe delete 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations /f \
    >/dev/null 2>&1 || true
  fault_disk "$1"
}

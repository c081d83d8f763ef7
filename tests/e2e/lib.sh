# Helpers of the end-to-end scripts: run Windows programs in the test prefix,
# translate paths, drive windows, check results. Sourced, not run.
#
# A script that fails (through fail, check, or any command that stops it)
# first ends every program it started that still runs, and the boxes they
# show with them, then runs its own clean-up, set as usual with
# "trap COMMAND EXIT": a box left open would keep its program, and the test,
# running until CTest's time-out.
set -euo pipefail
: "${LM_WINE:?}" "${LM_BUILD:?}" "${LM_SOURCE:?}"
export WINEPREFIX=${WINEPREFIX:-$LM_BUILD/wineprefix}
export WINEDEBUG=-all

# Every program the script starts, and every program those start, carries this
# mark in its environment (Wine hands the environment on to the processes that
# a Windows program creates, which Unix sees as nobody's children). It tells
# them from another script's, and from the GoogleTest programs that run beside
# in the same prefix.
export LM_SCRIPT_RUN="$$.$EPOCHREALTIME"

# script_programs: the Unix process ids of this script's programs that run in
# this prefix. Wine's processes that serve the whole prefix (the desktop,
# services, devices) stay, although one of ours may have started them.
script_programs() {
  local environ pid command image
  for environ in $(grep -lzxF "LM_SCRIPT_RUN=$LM_SCRIPT_RUN" /proc/[0-9]*/environ 2>/dev/null); do
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$environ" 2>/dev/null &&
      grep -qzxF WINELOADERNOEXEC=1 "$environ" 2>/dev/null || continue  # Wine's programs, not shells
    pid=${environ#/proc/}; pid=${pid%/environ}
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
    image=${command%% *}; image=${image##*[\\/]}
    case ${image,,} in explorer.exe|services.exe|winedevice.exe|plugplay.exe|svchost.exe|rpcss.exe) continue ;; esac
    echo "$pid"
  done
}
running_pids() {  # running_pids PID...: true while one of them runs (a zombie has ended)
  local pid
  for pid in "$@"; do
    [ -e "/proc/$pid" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null && return 0
  done
  return 1
}
# end_script_programs: kills them, with their windows; again while one that
# was starting another leaves a new one. Bounded: never more than a few seconds.
end_script_programs() {
  local round pids pid
  for round in 1 2 3; do
    pids=$(script_programs)
    [ -n "$pids" ] || break
    for pid in $pids; do
      echo "ending $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)(process $pid), left running by the script" >&2
    done
    kill -KILL $pids 2>/dev/null || true
    local limit=$(( $(date +%s) + 5 ))
    while running_pids $pids && [ "$(date +%s)" -lt "$limit" ]; do sleep 0.1; done
  done
  # The window driver may have been one of them: later requests start their own.
  if [ -n "${LM_DRIVER_IN:-}" ]; then
    exec {LM_DRIVER_IN}>&- {LM_DRIVER_OUT}<&-
    LM_DRIVER_IN= LM_DRIVER_OUT=
  fi
}

# The script's own clean-up: a trap set before this file was sourced, or one
# set afterwards with "trap COMMAND EXIT", which lands here.
LM_EXIT_CLEANUP=
if lm_prior_trap=$(builtin trap -p EXIT) && [ -n "$lm_prior_trap" ]; then
  eval "lm_prior_trap=($lm_prior_trap)"
  LM_EXIT_CLEANUP=${lm_prior_trap[2]}
fi
unset lm_prior_trap
trap() {
  if [ $# = 2 ] && { [ "$2" = EXIT ] || [ "$2" = 0 ]; } && [ "$BASHPID" = $$ ]; then
    case $1 in -) LM_EXIT_CLEANUP= ;; *) LM_EXIT_CLEANUP=$1 ;; esac
  else
    builtin trap "$@"
  fi
}
# (The clean-up runs outside a function: bash stumbles when errexit ends a
# function inside an exit trap.)
builtin trap '[ $? = 0 ] || end_script_programs; eval "$LM_EXIT_CLEANUP"' EXIT

W() { "$LM_SOURCE/tests/wine-run.sh" "$@"; }

# The system the prefix stands for: wow64 (64-bit Windows, where the 32-bit
# program runs under WOW64) or win32 (32-bit Windows).
if [ -z "${LM_WINE_SYSTEM:-}" ]; then
  if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then LM_WINE_SYSTEM=wow64; else LM_WINE_SYSTEM=win32; fi
fi
export LM_WINE_SYSTEM
# Where a 32-bit program's "ProgramFilesDir" points on that system.
if [ "$LM_WINE_SYSTEM" = wow64 ]; then PROGRAM_FILES_WIN='C:\Program Files (x86)'; else PROGRAM_FILES_WIN='C:\Program Files'; fi

# Scratch files of the scripts, one folder per system: the two prefixes' runs
# may go on side by side.
LM_WORK=$LM_BUILD/work-$LM_WINE_SYSTEM
mkdir -p "$LM_WORK"

# WT runs the system's own tools (reg, regedit, cmd, winepath). On 64-bit
# Windows their 64-bit builds start without the emulation that 32-bit programs
# may need here; the programs under test always run through W.
if [ "$LM_WINE_SYSTEM" = wow64 ]; then
  WT() { LM_WINE=/usr/lib/wine/wine64 "$LM_SOURCE/tests/wine-run.sh" "$@"; }
else
  WT() { W "$@"; }
fi
WT cmd.exe /c exit 0 2>/dev/null || true   # makes the prefix on first use

fail() { echo "FAIL: $*" >&2; exit 1; }

# exit_code PROGRAM [ARGS...]: runs a Windows program and prints its whole
# exit code, as a Windows caller reads it (the Linux status of the process
# keeps only the low 8 bits: 1603 would read as 67).
# A program named by a Unix path, or relative to the current folder, is
# started by its whole Windows path (the system would look beside
# exitcode.exe first, where the build's own setup.exe is).
exit_code() {
  local program=$1 out; shift
  case $program in
    [A-Za-z]:\\*) ;;
    /*) program=$(win_path_of_unix "$program") ;;
    *) program=$(win_path_of_unix "$PWD/$program") ;;
  esac
  out=$(W "$LM_BUILD/exitcode.exe" "$program" "$@" | tr -d '\r') ||
    { echo "exitcode.exe could not run $program" >&2; return 2; }
  printf '%s\n' "${out##*$'\n'}"
}
ok() { echo "ok - $*"; }
# check DESCRIPTION COMMAND...: the command must succeed
check() { local d=$1; shift; if "$@"; then ok "$d"; else fail "$d"; fi; }
# holds_line TEXT LINE...: TEXT has a line equal to one of the LINEs. Texts are
# compared as they are: no character of a LINE stands for another.
holds_line() {
  local text=$1; shift
  local args=() line
  for line in "$@"; do args+=(-e "$line"); done
  grep -qxF "${args[@]}" <<<"$text"
}

# Paths on C: are translated here (a Wine program start costs half a second);
# others by winepath.
unix_path() {
  case $1 in
    [Cc]:\\*) local rest=${1:3}; printf '%s\n' "$WINEPREFIX/drive_c/${rest//\\//}" ;;
    *) WT winepath.exe -u "$1" 2>/dev/null | tr -d '\r' ;;
  esac
}
win_path() { WT winepath.exe -w "$1" 2>/dev/null | tr -d '\r'; }
# Any Unix path is reachable as drive Z: in Wine.
win_path_of_unix() { local p=$1; printf 'Z:%s\n' "${p//\//\\}"; }
win_env() { WT cmd.exe /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

# The window driver. A script that drives many windows runs one driver for all
# its requests (driver_start, in the script's own shell: a program start costs
# up to a second here); otherwise, and for a request in a background job, which
# must not mix with the script's own, each call starts one (driver_once).
driver_once() { W "$LM_BUILD/windriver.exe" "$@" 2>/dev/null | tr -d '\r'; }
driver_start() {
  [ -n "${LM_DRIVER_IN:-}" ] && return 0
  coproc LM_DRIVER { W "$LM_BUILD/windriver.exe" serve 2>/dev/null; }
  # Copies of the coprocess's pipes, which command substitutions inherit.
  exec {LM_DRIVER_IN}>&"${LM_DRIVER[1]}" {LM_DRIVER_OUT}<&"${LM_DRIVER[0]}"
}
driver() {
  [ -n "${LM_DRIVER_IN:-}" ] || { driver_once "$@"; return; }
  local IFS=$'\t' line
  printf '%s\n' "$*" >&"$LM_DRIVER_IN"
  while IFS= read -r line <&"$LM_DRIVER_OUT"; do
    line=${line%$'\r'}
    if [[ $line == $'\x04 '* ]]; then return "${line#$'\x04 '}"; fi
    printf '%s\n' "$line"
  done
  echo "the window driver ended" >&2
  return 3
}

# wait_for TIMEOUT_S COMMAND...: poll until the command succeeds
wait_for() {
  local limit=$(( $(date +%s) + $1 )); shift
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.2
  done
}

# reg_query KEY [ARGS]: HKLM\SOFTWARE keys in the view a 32-bit program sees
# (the 32-bit view on 64-bit Windows) unless ARGS name one with /reg:32 or
# /reg:64; other keys as a 32-bit program sees them anyway.
reg_view() {  # reg_view KEY: /reg:32 for a key under HKLM\SOFTWARE
  local key=${1^^}
  [[ $key == HKLM\\SOFTWARE* || $key == HKEY_LOCAL_MACHINE\\SOFTWARE* ]] && echo /reg:32 || true
}
# prefix_pgrep PATTERN: the ids of this prefix's processes whose command line
# matches (another run may use another prefix at the same time); false when none.
prefix_pgrep() {
  local pid found=1
  for pid in $(pgrep -f "$1"); do
    # The process may have ended since pgrep saw it.
    if { tr '\0' '\n' < "/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"; found=0
    fi
  done
  return $found
}
temp_copy_running() { prefix_pgrep 'uni[0-9A-Fa-f]+\.tmp' >/dev/null; }
temp_copy_ended() { ! temp_copy_running; }

reg_query() {
  local view a
  view=$(reg_view "$1")
  for a in "$@"; do case $a in /reg:32|/reg:64) view= ;; esac; done
  WT reg.exe query "$@" $view 2>/dev/null | tr -d '\r'
}
# reg_add KEY ARGS...: reg add, in the view a 32-bit program sees
reg_add() { WT reg.exe add "$@" $(reg_view "$1") >/dev/null 2>&1; }

pending_renames() {
  reg_query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations || true
}

# A restart: the system carries out the registered renames and deletions.
restart_windows() { WT wineboot.exe -r >/dev/null 2>&1; }

# tree_digest DIR: every entry below DIR with its kind and content, so
# that two digests differ when anything in the tree was made, changed or removed.
tree_digest() {
  (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort &&
     find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}

# --- the program's texts --------------------------------------------------------

VENDOR_URL=$(sed -n 's/^LM_VENDOR_URL:STRING=//p' "$LM_BUILD/CMakeCache.txt")
# As the window driver writes them: \n for a line feed.
UNINSTALL_QUESTION='This will completely uninstall Lumishot 6.\nDo you want to continue?'    # string 6
UNINSTALLED_NOTICE='Lumishot 6 has been completely uninstalled from this computer.'           # string 20
DAMAGED_NOTICE="This setup files are damaged, installation aborted.\n\nPlease download the product again from $VENDOR_URL and re-try the setup."  # string 18
# ok_only BOX: the box's default button is OK (id 1; Windows gives a lone OK button id 2)
ok_only() { holds_line "$1" 'control 1 Button visible default OK' 'control 2 Button visible default OK'; }

# --- the product as installed -------------------------------------------------

SHELL_FOLDERS='Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
PRODUCT_KEY='HKLM\SOFTWARE\Orvantic\Lumishot 6'
UNINSTALL_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Lumishot 6'
APP_PATHS_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\LmShot6.exe'

# reg_value KEY NAME: the data of one value ("" for the default value), or nothing
reg_value() {
  local out
  if [ -z "$2" ]; then out=$(reg_query "$1" /ve) || return 0
  else out=$(reg_query "$1" /v "$2") || return 0; fi
  sed -n 's/^    [^ ].*    REG_[A-Z_]*    //p' <<<"$out" | head -n1
}
# reg_type KEY NAME
reg_type() { reg_query "$1" /v "$2" | sed -n 's/^    .*    \(REG_[A-Z_]*\)    .*/\1/p' | head -n1; }

# Shell folders, read once per script: "HKLM:Common Programs" and the like.
declare -A SHELL_FOLDER_CACHE=()
load_shell_folders() {
  local root line
  for root in HKLM HKCU; do
    while IFS= read -r line; do
      [[ $line =~ ^\ \ \ \ (.+)\ \ \ \ REG_[A-Z_]+\ \ \ \ (.*)$ ]] || continue
      SHELL_FOLDER_CACHE[$root:${BASH_REMATCH[1],,}]=${BASH_REMATCH[2]}
    done < <(reg_query "$root\\$SHELL_FOLDERS")
  done
}
load_shell_folders
shell_folder_win() {  # shell_folder_win HKCU|HKLM NAME: Windows path of a shell folder
  local key="$1:${2,,}"
  printf '%s\n' "${SHELL_FOLDER_CACHE[$key]:-}"
}
shell_folder() { unix_path "$(shell_folder_win "$1" "$2")"; }

# Removes every trace of an installed product, so that a script starts clean.
reset_product() {
  local reg=$LM_WORK/e2e-reset.reg
  printf 'REGEDIT4\r\n\r\n[-%s]\r\n[-%s]\r\n[-%s]\r\n' 'HKEY_LOCAL_MACHINE\SOFTWARE\Orvantic' \
    "${UNINSTALL_KEY/HKLM/HKEY_LOCAL_MACHINE}" "${APP_PATHS_KEY/HKLM/HKEY_LOCAL_MACHINE}" > "$reg"
  # The 32-bit regedit: it edits the view a 32-bit program sees.
  W regedit.exe /s "$(win_path_of_unix "$reg")" >/dev/null 2>&1 || true
  rm -rf "$(unix_path "$PROGRAM_FILES_WIN\\Lumishot 6")"
  local p
  for p in "HKLM:Common " "HKCU:"; do
    local root=${p%%:*} pre=${p#*:}
    rm -rf "$(shell_folder "$root" "${pre}Programs")/Lumishot 6" "$(shell_folder "$root" "${pre}Programs")/My Tools"
    rm -f "$(shell_folder "$root" "${pre}Desktop")/Lumishot 6.lnk" "$(shell_folder "$root" "${pre}Startup")/Lumishot 6.lnk"
  done
}

# make_package DIR VERSION: a sample package of the built programs
make_package() {
  rm -rf "$1"
  bash "$LM_SOURCE/tools/make_package.sh" "$1" "$2" "$LM_BUILD"
}

# The browser: Wine hands addresses to the programs listed in WineBrowser
# "Browsers"; a recorder there writes each address it is given to a file.
record_browser() {  # record_browser FILE
  local recorder=$LM_WORK/e2e-browser.sh
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> %q\n' "$1" > "$recorder"
  chmod +x "$recorder"
  : > "$1"
  reg_add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$recorder" /f
}

# screenshot NAME: the whole screen, kept under build/.../artifacts/SYSTEM for a person to look at
screenshot() {
  mkdir -p "$LM_BUILD/artifacts/$LM_WINE_SYSTEM"
  import -window root "$LM_BUILD/artifacts/$LM_WINE_SYSTEM/$1.png" 2>/dev/null || echo "(no screenshot $1: no display)"
}

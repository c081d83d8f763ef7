#!/usr/bin/env bash
# bench.sh [--files N]... [--small] [--rounds N]: how long setup takes to
# install and remove a package, against the least that Windows needs for the
# same files and against two common installers of the same files.
#
# Builds a package of random files (--files N: N files in 20 folders, 75 KiB
# each on average, so 150 MB at the default 2,000 files; --small: 20,000 files
# of up to 4 KiB), an NSIS installer and an MSI of the same files and
# shortcuts (scripts/bench-peers.py writes their sources; makensis and wixl
# build them), and, in one warm 64-bit Windows prefix, alternates N rounds
# (default 5) of, in an order that turns every round:
#   setup.exe -s                the silent install (a new install every round)
#   LmUnInst.exe -s             its uninstall, until its temporary copy has ended
#   copytree.exe                a bare CopyFileA loop over the same package tree
#   cmd /c rmdir /s /q          of the tree setup installed (installed untimed)
#   lumishot6-nsis.exe /S       the NSIS installer
#   uninst.exe /S               its uninstaller, until its copy in Temp has ended
#   msiexec /i X.msi /qn        the MSI
#   msiexec /x {PRODUCT} /qn    its removal
# After each the files, the shortcuts and the Uninstall entry are checked.
# Cleaning up between measurements is not timed. Prints min/median/max and the
# ratios, and writes them as a Markdown table to build/bench/last-FILES.md
# (and last.md). Each size given runs in a prefix of its own.
#
# Wine costs that Windows does not have are kept out, for every side alike:
# its desktop-menu helper (winemenubuilder.exe), started for every shortcut
# saved, is disabled, and its desktop process is kept running instead of
# started for each program.
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage() { echo "usage: bench.sh [--files N]... [--small] [--rounds N]" >&2; exit 2; }
rounds=5
sizes=()
while [ $# -gt 0 ]; do
  case $1 in
    --small) sizes+=(small) ;;
    --files) [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --files takes a positive number" >&2; exit 2; }
             sizes+=("$2"); shift ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    *) usage ;;
  esac
  shift
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --rounds takes a positive number" >&2; exit 2; }
[ ${#sizes[@]} -gt 0 ] || sizes=(2000)

if [ -z "${LM_BENCH_INNER:-}" ]; then
  "$LM_ROOT/scripts/bootstrap.sh"
  # The peers' builders, which only the benchmark needs: the test run and its
  # bootstrap go without them.
  missing=()
  for p in nsis wixl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "bench: installing ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  mkdir -p "$LM_ROOT/build/bench"
  lm_build win32 > "$LM_ROOT/build/bench/build-win32.log" 2>&1 \
    || { tail -n 30 "$LM_ROOT/build/bench/build-win32.log"; echo "bench: the build failed"; exit 1; }
  for size in "${sizes[@]}"; do
    if [ "$size" = small ]; then args=(--small); else args=(--files "$size"); fi
    LM_BENCH_INNER=1 "$LM_ROOT/scripts/i386.sh" xvfb-run -a -s "-screen 0 1024x768x24" \
      bash "$0" "${args[@]}" --rounds "$rounds"
  done
  exit 0
fi
[ ${#sizes[@]} = 1 ] || usage

# The payload: files of random sizes (up to 4 KiB each, or 75 KiB on average).
if [ "${sizes[0]}" = small ]; then files=20000 bytes=0 max_size=4095
else files=${sizes[0]} bytes=$((sizes[0] * 150 * 1024 * 1024 / 2000)) max_size=0; fi
folders=$((files < 20 ? files : 20))

bench=$LM_ROOT/build/bench
export WINEDLLOVERRIDES=winemenubuilder.exe=d
lm_fresh_prefix "$bench/wineprefix" wow64
trap lm_stop_prefix EXIT
export LM_BUILD=$LM_TEST_BUILD LM_SOURCE=$LM_ROOT
source "$LM_ROOT/tests/e2e/lib.sh"
LM_WORK=$bench/work
mkdir -p "$LM_WORK"

# Windows always has its desktop. Wine starts a desktop process for the first
# program that needs one (setup does: COM makes a window) and ends it a second
# after the last such program, so that every setup of the run would pay for
# its start, 0.2-0.3 s. An idle window driver keeps it for the whole run.
coproc DESKTOP_HOLDER { "$LM_WINE" "$LM_TEST_BUILD/windriver.exe" serve 2>/dev/null; }
printf 'dump\tno such window\n' >&"${DESKTOP_HOLDER[1]}"
read -r -t 60 _ <&"${DESKTOP_HOLDER[0]}" || { echo "bench: the window driver did not answer" >&2; exit 1; }

# --- the package -------------------------------------------------------------

# The payload is made once per size and kept; the programs and the manifest
# are refreshed every run.
pkg=$bench/package-$files
made=$pkg.made
if [ "$(cat "$made" 2>/dev/null)" != "$files $bytes $folders" ]; then
  echo "bench: making $files files of random data in $pkg"
  rm -rf "$pkg" "$made"
  mkdir -p "$pkg"
  python3 - "$pkg" "$files" "$bytes" "$folders" "$max_size" <<'EOF'
import os, random, sys
root, files, total, folders, max_size = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(6)
if max_size:
    sizes = [rng.randint(1, max_size) for _ in range(files)]
else:
    weights = [rng.random() for _ in range(files)]
    scale = total / sum(weights)
    sizes = [max(1, round(w * scale)) for w in weights]
for n, size in enumerate(sizes):
    folder = os.path.join(root, "Data%02d" % (n % folders + 1))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.bin" % n), "wb") as f:
        f.write(rng.randbytes(size))
EOF
  echo "$files $bytes $folders" > "$made"
fi
payload_mb=$(find "$pkg"/Data* -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s / 1048576 }')
label="$files files, $payload_mb MB"
cp "$LM_TEST_BUILD/setup.exe" "$pkg/setup.exe"
cp "$LM_TEST_BUILD/fixtures/6.10.3.1/LmShot6.exe" "$pkg/LmShot6.exe"
printf '%s\r\n' "LUMISHOT 6 LICENCE AGREEMENT" "" "Benchmark package." > "$pkg/agreement.txt"
printf '%s\r\n' "Lumishot 6" "" "Benchmark package." > "$pkg/readme.txt"
printf '%s\r\n' "Lumishot 6 Help (benchmark)" > "$pkg/LmShot6Man.chm"
{
  printf '%s\r\n' "File Copy: LmShot6.exe" "File Copy: setup.exe > LmUnInst.exe" \
    "File Copy: readme.txt" "File Copy: LmShot6Man.chm"
  for ((i = 1; i <= folders; i++)); do
    printf 'Make Dir: Data%02d\r\nFile Copy: Data%02d\\*\r\n' "$i" "$i"
  done
} > "$pkg/LmUnInst.log"
pkg_files=$(find "$pkg" -type f | wc -l)
pkg_win=$(win_path_of_unix "$pkg")

die() { echo "bench: $*" >&2; exit 1; }

# --- the peers ---------------------------------------------------------------

# An NSIS installer and an MSI of the same files and shortcuts, built again
# only when the package or their sources changed.
peers=$bench/peers-$files
product_code=$(python3 "$LM_ROOT/scripts/bench-peers.py" "$pkg" "$peers")
nsis_exe=$peers/lumishot6-nsis.exe
msi=$peers/lumishot6.msi
peers_key=$({ cat "$made"; stat -c %Y "$made"; cat "$peers/lumishot6.nsi" "$peers/lumishot6.wxs"
              cd "$pkg" && sha256sum setup.exe LmShot6.exe readme.txt LmShot6Man.chm; } | sha256sum)
if [ "$(cat "$peers/built" 2>/dev/null)" != "$peers_key" ] || [ ! -f "$nsis_exe" ] || [ ! -f "$msi" ]; then
  echo "bench: building the NSIS installer and the MSI of the package"
  rm -f "$peers/built" "$nsis_exe" "$msi"
  makensis -V2 "$peers/lumishot6.nsi" > "$peers/makensis.log" 2>&1 \
    || { cat "$peers/makensis.log" >&2; die "makensis failed"; }
  # wixl takes the files' sources as relative to where it runs.
  (cd "$pkg" && wixl -o "$msi" "$peers/lumishot6.wxs") > "$peers/wixl.log" 2>&1 \
    || { cat "$peers/wixl.log" >&2; die "wixl failed"; }
  echo "$peers_key" > "$peers/built"
fi
nsis_exe_win=$(win_path_of_unix "$nsis_exe")
msi_win=$(win_path_of_unix "$msi")

# --- where each side installs ------------------------------------------------

install_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
install_dir=$(unix_path "$install_dir_win")
nsis_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6 NSIS"
msi_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6 MSI"
copy_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6 copy"
copy_dir=$(unix_path "$copy_dir_win")
# Installed files: the payload and four files, and setup's install log or the
# NSIS uninstaller; the MSI keeps what it needs for removal in the system.
installed_files=$((files + 5))
nsis_files=$((files + 5))
msi_files=$((files + 4))
if [ "$LM_WINE_SYSTEM" = wow64 ]; then msiexec_win='C:\windows\syswow64\msiexec.exe'
else msiexec_win='C:\windows\system32\msiexec.exe'; fi
uninstall_parent=${UNINSTALL_KEY%\\*}
# Every side makes the same five shortcuts, under the same names.
group_win="$(shell_folder_win HKLM 'Common Programs')\\Lumishot 6"
group=$(unix_path "$group_win")
desktop_link=$(unix_path "$(shell_folder_win HKLM 'Common Desktop')\\Lumishot 6.lnk")

link_target() { lnkinfo "$1" 2>/dev/null | sed -n 's/^\tLocal path\t*: //p'; }

# check_installed DIR_WIN FILES UNINSTALLER ENTRY: the files, the five
# shortcuts opening them, the Uninstall entry.
check_installed() {
  local dir_win=$1 want=$2 uninstaller=$3 entry=$4 n link target
  n=$(find "$(unix_path "$dir_win")" -type f | wc -l)
  [ "$n" = "$want" ] || die "$dir_win holds $n files, not $want"
  while IFS='|' read -r link target; do
    [ "$(link_target "$link")" = "$target" ] || die "$link does not open $target"
  done <<<"$group/Lumishot 6.lnk|$dir_win\\LmShot6.exe
$group/Lumishot 6 Help.lnk|$dir_win\\LmShot6Man.chm
$group/Read about Lumishot 6.lnk|$dir_win\\readme.txt
$group/Uninstall Lumishot 6.lnk|$uninstaller
$desktop_link|$dir_win\\LmShot6.exe"
  [ "$(find "$group" -mindepth 1 | wc -l)" = 4 ] || die "the group holds other things than the four shortcuts"
  reg_query "$uninstall_parent\\$entry" >/dev/null || die "no Uninstall entry $entry"
}
# check_removed DIR_WIN ENTRY: nothing of an install left
check_removed() {
  [ ! -e "$(unix_path "$1")" ] || die "the uninstall left $1"
  [ ! -e "$group" ] || die "the uninstall left the group $group_win"
  [ ! -e "$desktop_link" ] || die "the uninstall left the desktop shortcut"
  ! reg_query "$uninstall_parent\\$2" >/dev/null || die "the uninstall left the Uninstall entry $2"
}
check_clean() {  # no side's shortcuts before an install: each must make its own
  if [ -e "$group" ] || [ -e "$desktop_link" ]; then die "shortcuts are there before an install"; fi
}

# --- one measurement each ----------------------------------------------------

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
declare -a t_install=() t_uninstall=() t_copy=() t_rmdir=() \
  t_nsis_install=() t_nsis_uninstall=() t_msi_install=() t_msi_uninstall=()
# timed ARRAY COMMAND...: the command's time in ms, added to ARRAY. Every
# measurement starts with nothing of the earlier ones waiting to be written to
# disk: the writeback of a payload deleted or written a moment ago would
# otherwise land in whichever measurement comes next.
timed() {
  local -n times=$1; shift
  sync
  local t0; t0=$(now_ms)
  "$@"
  times+=($(( $(now_ms) - t0 )))
}

# A hand-over copy's process: running until it ends or is a zombie (ended,
# not yet reaped by a parent that is not ours).
process_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# wait_handover PATTERN: until the prefix's processes whose command line
# matches have ended. An installed uninstaller that removes its own folder
# starts a copy of itself elsewhere and ends; the copy does the work.
wait_handover() {
  local pids pid
  while pids=$(prefix_pgrep "$1"); do
    for pid in $pids; do while process_running "$pid"; do sleep 0.01; done; done
  done
}

run_setup() { (cd "$pkg" && "$LM_WINE" setup.exe -s) || die "setup.exe -s exited with $?"; }
run_uninstall() {
  "$LM_WINE" "$install_dir_win\\LmUnInst.exe" -s || die "LmUnInst.exe -s exited with $?"
  wait_handover 'uni[0-9A-Fa-f]+\.tmp'
}
run_copy() {
  local n
  n=$("$LM_WINE" "$LM_TEST_BUILD/tools/copytree.exe" "$pkg_win" "$copy_dir_win" | tr -d '\r') \
    || die "copytree exited with $?"
  [ "$n" = "$pkg_files" ] || die "copytree copied $n files, not $pkg_files"
}
run_rmdir() { "$LM_WINE" cmd.exe /c rmdir /s /q "$install_dir_win" || die "rmdir exited with $?"; }
run_nsis_install() { "$LM_WINE" "$nsis_exe_win" /S || die "the NSIS installer exited with $?"; }
# Run as a user's uninstall starts it, and timed until its copy in Temp
# (~nsuN.tmp\Un.exe) has ended, as setup's uninstaller is: both then remove
# the uninstaller and the folder too. With _?=FOLDER it would run in place
# and leave both.
run_nsis_uninstall() {
  "$LM_WINE" "$nsis_dir_win\\uninst.exe" /S || die "the NSIS uninstaller exited with $?"
  wait_handover '~nsu[^\\]*\.tmp\\Un'
}
run_msi_install() { "$LM_WINE" msiexec /i "$msi_win" /qn || die "msiexec /i exited with $?"; }
run_msi_uninstall() { "$LM_WINE" msiexec /x "$product_code" /qn || die "msiexec /x exited with $?"; }

clean_installed() {
  reset_product
  [ ! -e "$install_dir" ] || die "could not clean $install_dir"
}

# The four sides, each an install and what removes it.
side_ours() {
  [ ! -e "$install_dir" ] || die "$install_dir is there before the install"
  check_clean
  timed t_install run_setup
  check_installed "$install_dir_win" "$installed_files" "$install_dir_win\\LmUnInst.exe" 'Lumishot 6'
  timed t_uninstall run_uninstall
  check_removed "$install_dir_win" 'Lumishot 6'
  clean_installed
}
side_bare() {
  rm -rf "$copy_dir"
  timed t_copy run_copy
  rm -rf "$copy_dir"
  run_setup
  check_installed "$install_dir_win" "$installed_files" "$install_dir_win\\LmUnInst.exe" 'Lumishot 6'
  timed t_rmdir run_rmdir
  [ ! -e "$install_dir" ] || die "rmdir left $install_dir"
  clean_installed
}
side_nsis() {
  check_clean
  timed t_nsis_install run_nsis_install
  check_installed "$nsis_dir_win" "$nsis_files" "$nsis_dir_win\\uninst.exe" 'Lumishot 6 NSIS'
  timed t_nsis_uninstall run_nsis_uninstall
  check_removed "$nsis_dir_win" 'Lumishot 6 NSIS'
}
side_msi() {
  check_clean
  timed t_msi_install run_msi_install
  check_installed "$msi_dir_win" "$msi_files" "$msiexec_win" "$product_code"
  timed t_msi_uninstall run_msi_uninstall
  check_removed "$msi_dir_win" "$product_code"
}
sides=(side_ours side_bare side_nsis side_msi)

# --- the rounds --------------------------------------------------------------

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -a loads=()
echo "bench: $label in $folders folders, $rounds rounds; Wine $("$LM_WINE" --version), 64-bit Windows prefix"
echo "bench: Wine's desktop-menu helper is disabled (WINEDLLOVERRIDES=$WINEDLLOVERRIDES): Windows has no such cost per shortcut"
echo "bench: Wine's desktop process is kept running: Windows does not start its desktop for a program"
clean_installed
rm -rf "$(unix_path "$nsis_dir_win")" "$(unix_path "$msi_dir_win")"
# Warm-up, not counted: the page cache, the loader, the session's processes,
# each side's programs once.
for side in "${sides[@]}"; do "$side"; done
t_install=() t_uninstall=() t_copy=() t_rmdir=()
t_nsis_install=() t_nsis_uninstall=() t_msi_install=() t_msi_uninstall=()

for ((r = 1; r <= rounds; r++)); do
  # The order turns every round, so that no side always comes first.
  for ((i = 0; i < ${#sides[@]}; i++)); do "${sides[(r - 1 + i) % ${#sides[@]}]}"; done
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  echo "round $r: install ${t_install[-1]} ms, copy ${t_copy[-1]}, NSIS ${t_nsis_install[-1]}, MSI ${t_msi_install[-1]};" \
    "uninstall ${t_uninstall[-1]} ms, rmdir ${t_rmdir[-1]}, NSIS ${t_nsis_uninstall[-1]}, MSI ${t_msi_uninstall[-1]};" \
    "load ${loads[-1]}"
done

# --- results -----------------------------------------------------------------

sorted() { printf '%s\n' "$@" | sort -n; }
stat_of() {  # stat_of min|median|max VALUES...: in ms
  local which=$1; shift
  local -a s; mapfile -t s < <(sorted "$@")
  local n=${#s[@]}
  case $which in
    min) echo "${s[0]}" ;;
    max) echo "${s[n - 1]}" ;;
    median) if ((n % 2)); then echo "${s[n / 2]}"; else echo $(( (s[n / 2 - 1] + s[n / 2]) / 2 )); fi ;;
  esac
}
seconds() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }
per_file() { awk -v ms="$1" -v n="$files" 'BEGIN { printf "%.3f", ms / n }'; }

row() {  # row NAME ARRAY
  local name=$1; local -n v=$2
  local med; med=$(stat_of median "${v[@]}")
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$(seconds "$(stat_of min "${v[@]}")")" "$(seconds "$med")" \
    "$(seconds "$(stat_of max "${v[@]}")")" "$(per_file "$med")"
}
# The median of the rounds' own ratios: each pairs two measurements of one
# round, so that a machine busy with other work weighs on both alike.
paired() {  # paired ARRAY_A ARRAY_B: a number
  local -n a=$1 b=$2
  local i; local -a r=()
  for i in "${!a[@]}"; do r+=("$(awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { printf "%d", x * 1000 / y }')"); done
  awk -v m="$(stat_of median "${r[@]}")" 'BEGIN { printf "%.2f", m / 1000 }'
}
ratio_row() {  # ratio_row NAME ARRAY_A ARRAY_B TARGET|-: met when the rounds' ratio is at most the target
  local name=$1 target=$4 of_medians by_rounds met=—
  local -n ra=$2 rb=$3
  of_medians=$(awk -v a="$(stat_of median "${ra[@]}")" -v b="$(stat_of median "${rb[@]}")" 'BEGIN { printf "%.2f", a / b }')
  by_rounds=$(paired "$2" "$3")
  if [ "$target" != - ]; then
    met=$(awk -v x="$by_rounds" -v t="$target" 'BEGIN { print (x <= t ? "yes" : "no") }')
    target="${target}x or less"
  else
    target=none
  fi
  printf '| %s | %sx | %sx | %s | %s |\n' "$name" "$of_medians" "$by_rounds" "$target" "$met"
}
# The uninstall is held to NSIS's at 200 files, where the fixed costs weigh most.
if [ "$files" = 200 ]; then nsis_uninstall_target=1.00; else nsis_uninstall_target=-; fi

md=$bench/last-$files.md
{
  echo "$label in $folders folders, $rounds rounds, $(date -u +%Y-%m-%d); Wine $("$LM_WINE" --version),"
  echo "64-bit Windows prefix (the 32-bit programs run under WOW64), one warm wineserver, winemenubuilder.exe"
  echo "disabled, Wine's desktop process kept running; NSIS $(makensis -VERSION) (files stored, no CRC check),"
  echo "wixl $(wixl --version) (files in one MSZIP cabinet inside the .msi)."
  echo
  echo "| measurement | min s | median s | max s | median ms a file |"
  echo "|---|---:|---:|---:|---:|"
  row 'setup.exe -s' t_install
  row 'copytree.exe (bare CopyFileA loop)' t_copy
  row 'NSIS installer /S' t_nsis_install
  row 'msiexec /i (MSI) /qn' t_msi_install
  row 'LmUnInst.exe -s, until its temporary copy ends' t_uninstall
  row 'cmd /c rmdir /s /q' t_rmdir
  row 'NSIS uninstaller /S, until its copy in Temp ends' t_nsis_uninstall
  row 'msiexec /x (MSI) /qn' t_msi_uninstall
  echo
  echo "| ratio | of the medians | median of the rounds' ratios | target | met |"
  echo "|---|---:|---:|---:|:---:|"
  ratio_row 'install / copy loop' t_install t_copy 1.10
  ratio_row 'install / NSIS install' t_install t_nsis_install 0.90
  ratio_row 'install / MSI install' t_install t_msi_install -
  ratio_row 'uninstall / rmdir' t_uninstall t_rmdir 1.00
  ratio_row 'uninstall / NSIS uninstall' t_uninstall t_nsis_uninstall "$nsis_uninstall_target"
  ratio_row 'uninstall / MSI uninstall' t_uninstall t_msi_uninstall -
  echo
  echo "A target is met when the median of the rounds' ratios is at most the target."
  echo "Both uninstallers are timed until their copy outside the install folder has ended: two"
  echo "program starts each. Every side makes the same five shortcuts and an Uninstall entry."
  echo "Load average of the machine before and after: $load_before; $(cut -d' ' -f1-3 /proc/loadavg);"
  echo "after each round (1 min): ${loads[*]}."
} > "$md"
cp "$md" "$bench/last.md"
echo
cat "$md"
echo
echo "(written to $md and $bench/last.md)"

#!/usr/bin/env bash
# bench.sh [--small] [--rounds N]: how long setup takes to install and remove
# a large package, against the least that Windows needs for the same files.
#
# Builds a package of random files (2,000 files, 150 MB in 20 folders; with
# --small 20,000 files of up to 4 KiB in 20 folders) and, in one warm 64-bit
# Windows prefix, alternates N rounds (default 5) of:
#   setup.exe -s                the silent install (a new install every round)
#   copytree.exe                a bare CopyFileA loop over the same package tree
#   LmUnInst.exe -s             the uninstall, until its temporary copy has ended
#   cmd /c rmdir /s /q          of the same installed tree
# Each is one start of a 32-bit program through the same loader under the same
# wineserver (the uninstall is two: it hands over to its temporary copy).
# Cleaning up between measurements is not timed. Prints min/median/max and the
# ratios, and writes them as a Markdown table to build/bench/last.md.
#
# Wine costs that Windows does not have are kept out: its desktop-menu helper
# (winemenubuilder.exe), started for every shortcut saved, is disabled, and
# its desktop process is kept running instead of started for each program.
set -euo pipefail
source "$(dirname "$0")/common.sh"

rounds=5
small=0
while [ $# -gt 0 ]; do
  case $1 in
    --small) small=1 ;;
    --rounds) rounds=${2:?--rounds needs a number}; shift ;;
    *) echo "usage: bench.sh [--small] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench.sh: --rounds takes a positive number" >&2; exit 2; }

if [ -z "${LM_BENCH_INNER:-}" ]; then
  "$LM_ROOT/scripts/bootstrap.sh"
  mkdir -p "$LM_ROOT/build/bench"
  lm_build win32 > "$LM_ROOT/build/bench/build-win32.log" 2>&1 \
    || { tail -n 30 "$LM_ROOT/build/bench/build-win32.log"; echo "bench: the build failed"; exit 1; }
  args=(--rounds "$rounds")
  [ "$small" = 0 ] || args+=(--small)
  LM_BENCH_INNER=1 exec "$LM_ROOT/scripts/i386.sh" xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "${args[@]}"
fi

# The payload: files of random sizes (up to 4 KiB each, or 150 MB in all).
if [ "$small" = 1 ]; then files=20000 bytes=0 max_size=4095
else files=2000 bytes=$((150 * 1024 * 1024)) max_size=0; fi
folders=20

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
installed_files=$((files + 5))  # the payload, four files, the install log

install_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6"
install_dir=$(unix_path "$install_dir_win")
copy_dir_win="$PROGRAM_FILES_WIN\\Lumishot 6 copy"
copy_dir=$(unix_path "$copy_dir_win")
pkg_win=$(win_path_of_unix "$pkg")

# --- one measurement each ----------------------------------------------------

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Every measurement starts with nothing of the earlier ones waiting to be
# written to disk: the writeback of a payload deleted or written a moment ago
# would otherwise land in whichever measurement comes next.
settle() { sync; }
declare -a t_install=() t_copy=() t_uninstall=() t_rmdir=()

die() { echo "bench: $*" >&2; exit 1; }

run_setup() {
  (cd "$pkg" && "$LM_WINE" setup.exe -s) || die "setup.exe -s exited with $?"
}
check_installed() {
  local n
  n=$(find "$install_dir" -type f | wc -l)
  [ "$n" = "$installed_files" ] || die "the install folder holds $n files, not $installed_files"
}
clean_installed() {
  reset_product
  [ ! -e "$install_dir" ] || die "could not clean $install_dir"
}
install_untimed() { run_setup; check_installed; }

measure_install() {
  [ ! -e "$install_dir" ] || die "$install_dir is there before the install"
  settle
  local t0; t0=$(now_ms)
  run_setup
  t_install+=($(( $(now_ms) - t0 )))
  check_installed
}

measure_copy() {
  rm -rf "$copy_dir"
  settle
  local t0 n; t0=$(now_ms)
  n=$("$LM_WINE" "$LM_TEST_BUILD/tools/copytree.exe" "$pkg_win" "$copy_dir_win" | tr -d '\r') \
    || die "copytree exited with $?"
  t_copy+=($(( $(now_ms) - t0 )))
  [ "$n" = "$pkg_files" ] || die "copytree copied $n files, not $pkg_files"
  rm -rf "$copy_dir"
}

# The temporary copy's process: running until it ends or is a zombie (ended,
# not yet reaped by a parent that is not ours).
process_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
measure_uninstall() {
  settle
  local t0 pids pid; t0=$(now_ms)
  "$LM_WINE" "$install_dir/LmUnInst.exe" -s || die "LmUnInst.exe -s exited with $?"
  # LmUnInst.exe ends once its temporary copy has started; the work is done
  # when that copy has ended.
  while pids=$(prefix_pgrep 'uni[0-9A-Fa-f]+\.tmp'); do
    for pid in $pids; do while process_running "$pid"; do sleep 0.01; done; done
  done
  t_uninstall+=($(( $(now_ms) - t0 )))
  [ ! -e "$install_dir" ] || die "the uninstall left $install_dir"
  clean_installed
}

measure_rmdir() {
  settle
  local t0; t0=$(now_ms)
  "$LM_WINE" cmd.exe /c rmdir /s /q "$install_dir_win" || die "rmdir exited with $?"
  t_rmdir+=($(( $(now_ms) - t0 )))
  [ ! -e "$install_dir" ] || die "rmdir left $install_dir"
  clean_installed
}

# --- the rounds --------------------------------------------------------------

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "bench: $label in $folders folders, $rounds rounds; Wine $("$LM_WINE" --version), 64-bit Windows prefix"
echo "bench: Wine's desktop-menu helper is disabled (WINEDLLOVERRIDES=$WINEDLLOVERRIDES): Windows has no such cost per shortcut"
echo "bench: Wine's desktop process is kept running: Windows does not start its desktop for a program"
clean_installed
# Warm-up, not counted: the page cache, the loader, the session's processes.
install_untimed; measure_copy; measure_uninstall
t_copy=() t_uninstall=()

for ((r = 1; r <= rounds; r++)); do
  # The order changes every round, so that neither side always comes first.
  if ((r % 2)); then
    measure_install; measure_copy
    measure_uninstall
    install_untimed; measure_rmdir
  else
    measure_copy; measure_install
    measure_rmdir
    install_untimed; measure_uninstall
  fi
  echo "round $r: install ${t_install[-1]} ms, copy ${t_copy[-1]} ms, uninstall ${t_uninstall[-1]} ms, rmdir ${t_rmdir[-1]} ms"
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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
# The median of the rounds' own ratios: each pairs two measurements taken a
# moment apart, so that a machine busy with other work weighs on both alike.
paired() {  # paired NAME_A NAME_B
  local -n a=$1 b=$2
  local i; local -a r=()
  for i in "${!a[@]}"; do r+=("$(awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { printf "%d", x * 1000 / y }')"); done
  awk -v m="$(stat_of median "${r[@]}")" 'BEGIN { printf "%.2fx", m / 1000 }'
}

row() {  # row NAME VALUES...
  local name=$1; shift
  local med; med=$(stat_of median "$@")
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$(seconds "$(stat_of min "$@")")" "$(seconds "$med")" \
    "$(seconds "$(stat_of max "$@")")" "$(per_file "$med")"
}

md=$bench/last-$files.md
{
  echo "$label in $folders folders, $rounds rounds, $(date -u +%Y-%m-%d); Wine $("$LM_WINE" --version),"
  echo "64-bit Windows prefix (setup runs under WOW64), one warm wineserver, winemenubuilder.exe disabled,"
  echo "Wine's desktop process kept running."
  echo
  echo "| measurement | min s | median s | max s | median ms a file |"
  echo "|---|---:|---:|---:|---:|"
  row 'setup.exe -s' "${t_install[@]}"
  row 'copytree.exe (bare CopyFileA loop)' "${t_copy[@]}"
  row 'LmUnInst.exe -s, until its temporary copy ends' "${t_uninstall[@]}"
  row 'cmd /c rmdir /s /q' "${t_rmdir[@]}"
  echo
  echo "| ratio | of the medians | median of the rounds' ratios | target |"
  echo "|---|---:|---:|---:|"
  echo "| install / copy | $(ratio "$(stat_of median "${t_install[@]}")" "$(stat_of median "${t_copy[@]}")") |" \
    "$(paired t_install t_copy) | 1.10x or less |"
  echo "| uninstall / rmdir | $(ratio "$(stat_of median "${t_uninstall[@]}")" "$(stat_of median "${t_rmdir[@]}")") |" \
    "$(paired t_uninstall t_rmdir) | 1.00x or less |"
  echo
  echo "The uninstall includes the second its temporary copy waits before it touches a file"
  echo "(so that the installed uninstaller has ended), and two program starts."
  echo "Load average of the machine before and after: $load_before; $(cut -d' ' -f1-3 /proc/loadavg)."
} > "$md"
cp "$md" "$bench/last.md"
echo
cat "$md"
echo
echo "(written to $md and $bench/last.md)"

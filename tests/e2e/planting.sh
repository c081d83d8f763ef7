#!/usr/bin/env bash
# Library planting. Installers are started from download folders full of other
# files and copy themselves to the Temp folder: a library named like one that
# setup or the uninstaller loads, planted there, must never run. Copies of a
# library that writes down when its code runs are planted beside setup.exe in
# the package, in the current folder, and in the Temp folder before the
# uninstaller runs; every such name is loaded native-first, which is the order
# in which Windows searches for a library that is not one of its known ones.
# Setup installs, the uninstaller and its temporary copy remove the product,
# and no planted library has run.
source "$(dirname "$0")/lib.sh"

t_start=$(date +%s.%N)
planted_dll=$LM_BUILD/fixtures/planted/planted.dll
work=$LM_WORK/planting
package=$work/package
current=$work/current
log=$work/ran.log
temp=$(unix_path "$(win_env TEMP)")
[ -d "$temp" ] || fail "no Temp folder: $temp"

# The libraries that the programs can load besides the system's known ones:
# the version library (read late, for the product's version), the theme library
# (loaded by the window system while the program runs), the package's own
# library of a "File Copy ind: " line that no system has (LmShotFx), and one
# that the system has, named on another such line (mapi32).
names=(version uxtheme LmShotFx mapi32)
# Libraries that Windows always takes from its own folder (its known libraries
# and the libraries they import), and Wine's own libraries that Windows does
# not have. A library that the programs load and that is none of these, nor
# planted above, fails the test: plant it too.
known=(ntdll kernelbase kernel32 user32 gdi32 advapi32 sechost rpcrt4 combase ole32 oleaut32 shell32 shlwapi
       shcore imm32 msvcrt ucrtbase win32u comdlg32 wow64 wow64win wow64cpu)
wine_only=(zlib1 winex11.drv)

cleanup() {
  local n
  for n in "${names[@]}"; do rm -f "$temp/$n.dll"; done
  rm -rf "$work"
  reset_product
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$current"
reset_product

plant() {  # plant FOLDER: a copy of the planted library under every name
  local n
  for n in "${names[@]}"; do cp "$planted_dll" "$1/$n.dll"; done
}

make_package "$package" 6.10.3.1
printf 'File Copy ind: mapi32.dll\r\n' >> "$package/LmUnInst.log"
plant "$package"   # the package's LmShotFx.dll is now the planted library
plant "$current"

# Native first for every planted name; Wine's desktop-menu helper, which
# Windows does not have, is left out.
WINEDLLOVERRIDES="$(IFS=,; echo "${names[*],,}")=n,b;winemenubuilder.exe=d"
LM_PLANTED_LOG=$(win_path_of_unix "$log")
export WINEDLLOVERRIDES LM_PLANTED_LOG

# run_traced TRACE PROGRAM ARGS...: runs a program from the current folder,
# recording which libraries are loaded; a program that shows a box (as a
# damaged-package message would) is stopped after two minutes.
run_traced() {
  local trace=$1; shift
  (cd "$current" && WINEDEBUG=+pid,+loaddll timeout 120 "$LM_SOURCE/tests/wine-run.sh" "$@" 2>"$trace")
}

# A failed run shows first what ran.
fail_showing_log() {
  [ -f "$log" ] && sed 's/^/ran: /' "$log" >&2
  fail "$@"
}

# --- setup, started from the current folder.
run_traced "$work/install.trace" "$package/setup.exe" -s ||
  fail_showing_log "setup -s ended with $? (124: still running after two minutes)"
installed_win=$(reg_value "$PRODUCT_KEY" Path)
[ -n "$installed_win" ] || fail "setup did not install"
installed=$(unix_path "$installed_win")
check "the product is installed" test -f "$installed/LmShot6.exe"
check "the library that only the package has is placed" cmp -s "$installed/LmShotFx.dll" "$package/LmShotFx.dll"
check "the library that the system has is not placed" test ! -e "$installed/mapi32.dll"
check "the package's libraries keep their names" test -f "$package/mapi32.dll" -a -f "$package/LmShotFx.dll"

# --- the uninstaller and its temporary copy, which runs from the Temp folder.
plant "$temp"
run_traced "$work/uninstall.trace" "$installed/LmUnInst.exe" -s ||
  fail_showing_log "the uninstaller ended with $?"
wait_for 60 temp_copy_ended || fail "the temporary copy did not end"
check "the temporary copy removed the product" test ! -e "$installed"
grep -q 'uni[0-9A-Fa-f]*\.tmp' "$work/uninstall.trace" || fail "no trace of the temporary copy"

# --- no planted library ran. At the start of a program the system loads the
# libraries that the program imports and those that they import. Under Wine
# the latter include the version library (Wine's user32 imports it; that of
# Windows does not), and Wine takes them from the program's folder when told
# native-first: such a load at start is Wine's, unless the program itself
# imports the library.
imports() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'; }
setup_imports=" $(imports "$package/setup.exe" | xargs) "
ran=0
if [ -f "$log" ]; then
  while IFS= read -r line; do
    line=${line%$'\r'}
    library=${line%% ran in *}
    library=${library##*\\}
    library=${library,,}
    if [[ $line == *" at start" && $setup_imports != *" $library "* ]]; then
      echo "note: loaded by Wine's own libraries at start, not by the program: $line"
    else
      echo "RAN: $line"
      ran=1
    fi
  done <"$log"
fi
[ "$ran" = 0 ] || fail "a planted library ran inside setup or the uninstaller"
ok "no planted library ran in setup, the uninstaller or its temporary copy"

# --- every library that these programs loaded is a known one or was planted.
loaded_by_programs() {  # the names loaded by setup.exe, LmUnInst.exe and uni*.tmp
  awk '/:trace:loaddll:/ && /Loaded L"/ {
         split($1, id, ":"); pid = id[1]
         match($0, /L"[^"]*"/); path = substr($0, RSTART + 2, RLENGTH - 3)
         if (!(pid in program)) program[pid] = path
         print program[pid] "\t" path
       }' "$@" |
    awk -F'\t' '{ p = tolower($1); sub(/.*\\/, "", p); n = tolower($2); sub(/.*\\/, "", n)
                  if (p == "setup.exe" || p == "lmuninst.exe" || p ~ /^uni[0-9a-f]+\.tmp$/) print n }' |
    sort -u
}
expected=" $(echo "${known[*]} ${wine_only[*]} ${names[*]}" | tr 'A-Z' 'a-z') "
unplanted=()
while IFS= read -r name; do
  case $name in setup.exe | lmuninst.exe | uni*.tmp) continue ;; esac
  [[ $expected == *" ${name%.dll} "* ]] || unplanted+=("$name")
done < <(loaded_by_programs "$work/install.trace" "$work/uninstall.trace")
[ ${#unplanted[@]} = 0 ] || fail "the programs loaded libraries that this test does not plant: ${unplanted[*]}"
ok "every library the programs loaded is a system-known one or was planted"

echo "wall time: $(echo "$(date +%s.%N) - $t_start" | bc) s"

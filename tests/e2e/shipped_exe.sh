#!/usr/bin/env bash
# The shipped file: a statically linked, stripped 32-bit GUI program that
# imports only libraries the system always takes from its own folder, and
# carries its string table, version information and a manifest asking for
# administrator rights and common controls 6. (That its entry restricts the
# library search shows in tests/e2e/planting.sh.)
set -euo pipefail
exe=$1
fail() { echo "FAIL: $*"; exit 1; }

file "$exe" | grep -qF 'PE32 executable (GUI) Intel 80386' || fail "not a PE32 GUI i386 file: $(file "$exe")"

# Libraries the system always takes from its own folder (its known libraries),
# and the common controls, which the manifest takes from the system's
# side-by-side store. Any other library is loaded late, from the system folder:
# imported, one planted beside setup.exe would run before the program does.
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|msvcrt|shlwapi)\.dll$'
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || fail "no imports found"
for d in $dlls; do
  [[ $d =~ $allowed ]] || fail "imports $d, which the system may load from the program's folder"
done

resources=$(wrestool -l "$exe")
for type in 6 16 24; do  # string table, version information, manifest
  grep -q -- "--type=$type " <<<"$resources" || fail "no resource of type $type"
done
manifest=$(wrestool -x --raw --type=24 "$exe" | tr -d '\r\n')
grep -qF 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" \
  || fail "manifest does not ask for common controls 6"
grep -qF '<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>' <<<"$manifest" \
  || fail "manifest does not ask for administrator rights: $manifest"
# Stripped: no debug sections and no symbol table.
sections=$(i686-w64-mingw32-objdump -h "$exe" | awk '$1 ~ /^[0-9]+$/ {print $2}')
! grep -q '^\.debug' <<<"$sections" || fail "debug sections left: $(grep '^\.debug' <<<"$sections" | xargs)"
header=$(i686-w64-mingw32-objdump -p "$exe")
grep -qF 'symbols stripped' <<<"$header" || fail "the symbol table was not stripped"
# Small: one header of the C++ streams, say, would bring the locale machinery
# and triple it.
size=$(stat -c %s "$exe")
[ "$size" -le 409600 ] || fail "setup.exe is $size bytes, more than 400 KB"
echo "shipped executable: PE32 i386 GUI, $size bytes, stripped, requires administrator, imports: $(echo $dlls)"

#!/usr/bin/env bash
# The main job on the sample package: build, make a package, install it
# silently with the shipped 32-bit setup.exe into a fresh 64-bit Windows
# prefix (where it runs under WOW64), show what a person would look at, then
# uninstall it (files, keys, shortcuts gone) and restart.
set -euo pipefail
source "$(dirname "$0")/common.sh"
if [ -z "${LM_DEMO_INNER:-}" ]; then
  "$LM_ROOT/scripts/bootstrap.sh"
  mkdir -p "$LM_ROOT/build"
  lm_build win32 > "$LM_ROOT/build/demo-build-win32.log" 2>&1 \
    || { tail -n 30 "$LM_ROOT/build/demo-build-win32.log"; echo "demo: the build failed"; exit 1; }
  LM_DEMO_INNER=1 exec "$LM_ROOT/scripts/i386.sh" xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
export LM_BUILD=$LM_TEST_BUILD LM_SOURCE=$LM_ROOT

demo=$LM_ROOT/build/demo
mkdir -p "$demo"
lm_fresh_prefix "$demo/wineprefix" wow64
trap lm_stop_prefix EXIT
source "$LM_ROOT/tests/e2e/lib.sh"

title() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

title "The shipped file"
file "$LM_ROOT/build/win32/setup.exe"
case $LM_I386 in
  qemu) echo "(this kernel cannot run Wine's 32-bit loader: it runs through qemu-i386 in a private namespace)" ;;
esac
echo "Windows: 64-bit (Wine prefix $WINEPREFIX); setup.exe runs there as a 32-bit process under WOW64"

title "The sample package (version 6.10.3.1)"
pkg=$demo/package
make_package "$pkg" 6.10.3.1
(cd "$pkg" && find . -type f | sort)
echo "-- its manifest LmUnInst.log:"
tr -d '\r' < "$pkg/LmUnInst.log" | sed 's/^/   /'

title "setup.exe -s"
start=$(date +%s%N)
rc=0; (cd "$pkg" && W setup.exe -s) || rc=$?
echo "exit code $rc after $(( ($(date +%s%N) - start) / 1000000 )) ms"

dir_win=$(reg_value "$PRODUCT_KEY" Path)
dir=$(unix_path "$dir_win")
title "Installed in $dir_win"
(cd "$dir" && find . -mindepth 1 | sort | sed 's/^\.\//   /')
echo "-- install log:"
tr -d '\r' < "$dir/LmUnInst.log" | sed 's/^/   /'

title "Shortcuts, as lnkinfo reads them"
sed -n 's/^Shell Link: //p' "$dir/LmUnInst.log" | tr -d '\r' | while IFS= read -r link; do
  echo "$link"
  echo "   File: $(realpath -e "$(unix_path "$link")" 2>/dev/null || echo "(missing)")"
  lnkinfo "$(unix_path "$link")" 2>/dev/null | grep -E $'^\t(Local path|Working directory|Description)' | sed 's/^\t/   /'
done

title "The 64-bit library, placed because setup ran under WOW64"
ls -l "$dir/LmShotFx64.dll" 2>/dev/null | sed 's/^/   /' || echo "   (not placed)"

title "Registry values written, read back in the 32-bit view (/reg:32)"
for key in "$PRODUCT_KEY" "$APP_PATHS_KEY" "$UNINSTALL_KEY"; do reg_query "$key" /reg:32 | sed '/^$/d'; done
echo "-- the 64-bit view (/reg:64): the product key and the Uninstall entry are absent; App Paths is shared by both views"
for key in "$PRODUCT_KEY" "$APP_PATHS_KEY" "$UNINSTALL_KEY"; do
  if reg_query "$key" /reg:64 >/dev/null; then echo "   present: $key"; else echo "   absent: $key"; fi
done

title "The uninstaller: LmUnInst.exe -s hands over to a temporary copy of itself"
links=$(sed -n 's/^Shell Link: //p' "$dir/LmUnInst.log" | tr -d '\r')
W "$dir/LmUnInst.exe" -s
wait_for 20 test ! -e "$dir/LmUnInst.exe" && echo "LmUnInst.exe has been deleted by its temporary copy"
wait_for 20 temp_copy_ended || true
echo "-- the install folder $dir_win:"
[ -e "$dir" ] && (cd "$dir" && find . -mindepth 1 | sed 's/^\.\//   still there: /') || echo "   gone"
echo "-- the shortcuts the install log named:"
while IFS= read -r link; do
  if [ -e "$(unix_path "$link")" ]; then echo "   still there: $link"; else echo "   gone: $link"; fi
done <<<"$links"
echo "-- the registry keys:"
for key in "$PRODUCT_KEY" 'HKLM\SOFTWARE\Orvantic' "$UNINSTALL_KEY" "$APP_PATHS_KEY"; do
  if reg_query "$key" >/dev/null; then echo "   still there: $key"; else echo "   gone: $key"; fi
done
echo "-- registered for the next restart:"
pending_renames | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | sed '/^$/d; s/^/   /'
restart_windows
echo "-- after a restart (wineboot -r) nothing is pending any more:"
pending_renames | grep -q REG_MULTI_SZ && pending_renames || echo "   (none)"

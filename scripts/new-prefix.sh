#!/usr/bin/env bash
# new-prefix.sh: makes the Wine prefix $WINEPREFIX with $LM_WINE's wineboot
# (WINEARCH as set), and keeps what happens in it inside it:
# - Wine links the profile's Desktop, Documents, Downloads, Music, Pictures and
#   Videos to the user's home folder, so a shortcut put on the current user's
#   desktop would land in $HOME, shared by every prefix. Each link that leads
#   out of the prefix becomes an empty folder of the prefix's own. Wine makes
#   such a link again only for a folder that is missing (at a prefix update);
#   a folder stays through restarts (wineboot -r) and updates.
# - Wine's desktop-menu helper copies every shortcut saved in the prefix into
#   the user's menus under $HOME; it is turned off for every program of the
#   prefix (Windows has no such helper).
set -euo pipefail
: "${WINEPREFIX:?}" "${LM_WINE:?}"
export WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}" "$LM_WINE" wineboot --init >/dev/null 2>&1
"$LM_WINE" reg.exe add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null 2>&1
wineserver -w

# Wine's own fonts (Debian's fonts-wine) where a Windows system keeps its
# fonts: Debian's Wine looks for them nowhere else, and without them the
# dialogs are drawn in a substitute font, at other sizes.
for font in /usr/share/wine/fonts/*; do
  if [ -f "$font" ]; then ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
done

prefix=$(realpath "$WINEPREFIX")
find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
  target=$(realpath -m "$link")
  case $target in "$prefix"/*) continue ;; esac
  rm "$link"
  mkdir "$link"
done

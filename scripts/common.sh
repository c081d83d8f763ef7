# Shared by the scripts: build folders, the Wine loader, the test prefixes.
# Sourced, not run.

LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export LM_ROOT
export WINEDEBUG=-all

# What runs under Wine is the shipped 32-bit build, through Wine's 32-bit
# loader (scripts/i386.sh makes it start where the kernel cannot run it).
export LM_TEST_BUILD="$LM_ROOT/build/win32"
export LM_WINE=/usr/lib/wine/wine

# lm_configure ARCH: configure build/ARCH once (win32 or native).
lm_configure() {
  local arch=$1 dir="$LM_ROOT/build/$1"
  [ -f "$dir/build.ninja" ] && return 0
  case $arch in
    win32) cmake -S "$LM_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
             -DCMAKE_TOOLCHAIN_FILE="$LM_ROOT/cmake/mingw-i686.cmake" >/dev/null ;;
    native) cmake -S "$LM_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null ;;
  esac
}

lm_build() {
  lm_configure "$1"
  cmake --build "$LM_ROOT/build/$1" -j2 -- -k 0
}

# lm_fresh_prefix DIR SYSTEM: a new Wine prefix in DIR with a persistent
# wineserver. SYSTEM is wow64 (64-bit Windows, where the 32-bit program runs
# under WOW64) or win32 (32-bit Windows).
lm_fresh_prefix() {
  export WINEPREFIX=$1
  case $2 in
    wow64) export WINEARCH=win64 ;;
    win32) export WINEARCH=win32 ;;
    *) echo "lm_fresh_prefix: unknown system $2" >&2; return 2 ;;
  esac
  export LM_WINE_SYSTEM=$2
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  "$LM_WINE" wineboot --init >/dev/null 2>&1
  wineserver -w
  # Wine's own fonts (Debian's fonts-wine) where a Windows system keeps its
  # fonts: Debian's Wine looks for them nowhere else, and without them the
  # dialogs are drawn in a substitute font, at other sizes.
  local font
  for font in /usr/share/wine/fonts/*; do
    if [ -f "$font" ]; then ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
  done
  # Started before any program, and waited for (it detaches itself once it
  # serves): a program that came first would start a server of its own that
  # ends when idle, and the next program's new session would count as a
  # restart.
  setsid wineserver -p </dev/null >/dev/null 2>&1
  # The session's own processes start with the first program and live as long
  # as the server: start them here with closed standard streams, or they would
  # hold the output of the first test open until the end of the run.
  "$LM_WINE" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
}

lm_stop_prefix() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
}

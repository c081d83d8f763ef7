#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the setup program.
# Idempotent: when everything is present it returns at once.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

for p in g++-mingw-w64-i686 cmake ninja-build googletest wine wine32:i386 wine64 \
         xvfb xauth x11-apps xdotool fonts-wine imagemagick liblnk-utils icoutils pev clang \
         libclang-rt-14-dev file procps util-linux python3; do
  have_pkg "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "bootstrap: installing ${need[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Wine's 32-bit side is made of i386 Linux programs. Where the kernel cannot
# run them itself, the test run hands them to qemu-i386 inside a private
# namespace (scripts/i386.sh); qemu-user before 9 is far too slow for Wine
# (it places Wine's address-space reservations elsewhere, and Wine retries).
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  qemu_major() { qemu-i386 --version 2>/dev/null | sed -n 's/^qemu-i386 version \([0-9]*\)\..*/\1/p'; }
  if [ "$(qemu_major)" = "" ] || [ "$(qemu_major)" -lt 9 ]; then
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    candidate=$(apt-cache policy qemu-user 2>/dev/null | sed -n 's/^  Candidate: \([0-9]*:\)\{0,1\}\([0-9]*\)\..*/\2/p')
    target=()
    if [ -z "$candidate" ] || [ "$candidate" -lt 9 ]; then
      # The backports suite of the machine's own release, from the mirror its
      # own sources name: nothing else from outside.
      [ -n "$codename" ] || { echo "bootstrap: cannot tell the Debian release" >&2; exit 1; }
      list=/etc/apt/sources.list.d/lm-backports.sources
      if [ ! -f "$list" ]; then
        mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null \
                   | grep -v security | head -n1)
        [ -n "$mirror" ] || mirror=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\{0,1\}\([^[:space:]]*\)[[:space:]].*/\2/p' \
                                       /etc/apt/sources.list 2>/dev/null | grep -v security | head -n1)
        [ -n "$mirror" ] || { echo "bootstrap: no Debian mirror named in apt's sources" >&2; exit 1; }
        printf 'Types: deb\nURIs: %s\nSuites: %s-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
          "$mirror" "$codename" | $SUDO tee "$list" >/dev/null
      fi
      $SUDO apt-get update -qq
      target=(-t "$codename-backports")
    fi
    echo "bootstrap: installing qemu-user ${target[*]}"
    $SUDO apt-get install -y -qq --no-install-recommends "${target[@]}" qemu-user >/dev/null
  fi
fi
[ ${#need[@]} -eq 0 ] || echo "bootstrap: done"

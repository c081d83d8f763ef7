#!/usr/bin/env bash
# i386.sh COMMAND...: runs COMMAND where Wine's 32-bit side can start.
#
# Wine runs a 32-bit Windows program through its own 32-bit loader, an i386
# Linux program. Where the kernel runs those, COMMAND runs as it is. Where it
# cannot (some sandboxes), COMMAND runs in a private user and mount namespace
# whose own binfmt_misc (Linux 6.7 or later) hands i386 programs to qemu-i386;
# nothing outside that namespace sees the registration. With neither, it stops
# with a message rather than let the tests run something else.
set -euo pipefail

loader=/usr/lib/wine/wine
if [ $# -eq 0 ]; then echo "usage: i386.sh COMMAND..." >&2; exit 2; fi

if [ -n "${LM_I386:-}" ] || "$loader" --version >/dev/null 2>&1; then
  export LM_I386=${LM_I386:-native}
  exec "$@"
fi

if [ "${1:-}" = --inside ]; then
  shift
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  # i386 ELF executables and shared objects; F: qemu is opened now, so the
  # programs need not see it at its path later.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf '%s' ":lm-i386:M::$magic:$mask:$QEMU_I386:F" > /proc/sys/fs/binfmt_misc/register
  if ! "$loader" --version >/dev/null 2>&1; then
    echo "i386.sh: Wine's 32-bit loader does not start even through $QEMU_I386" >&2
    exit 3
  fi
  export LM_I386=qemu
  exec "$@"
fi

QEMU_I386=$(command -v qemu-i386 || true)
if [ -z "$QEMU_I386" ]; then
  echo "i386.sh: this kernel cannot run Wine's 32-bit side and qemu-i386 is missing (run scripts/bootstrap.sh)" >&2
  exit 3
fi
export QEMU_I386
if ! unshare --user --map-root-user --mount --propagation private true 2>/dev/null; then
  echo "i386.sh: this kernel cannot run Wine's 32-bit side, and private namespaces are not allowed here" >&2
  exit 3
fi
exec unshare --user --map-root-user --mount --propagation private "$0" --inside "$@"

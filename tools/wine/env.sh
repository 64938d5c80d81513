# shellcheck shell=bash
# Sourced by the scripts that run Windows programs. Picks the Windows build whose programs this
# machine can execute: the 32-bit product build where the kernel runs 32-bit code, else the
# 64-bit build (some virtual machines have no 32-bit mode, and wine32 cannot start there).
#   LMLIB_WIN_BUILD      win32 or win64 (build/<that> holds the programs to run)
#   LMLIB_WIN_BUILD_WHY  one line saying why that build was chosen
#   LMLIB_WINE           the Wine loader for it
if [ -z "${LMLIB_WIN_BUILD:-}" ]; then
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    LMLIB_WIN_BUILD=win32
    LMLIB_WIN_BUILD_WHY="this machine runs 32-bit programs, so the 32-bit product build runs the Windows tests"
  else
    LMLIB_WIN_BUILD=win64
    LMLIB_WIN_BUILD_WHY="this machine cannot run 32-bit programs (/lib/ld-linux.so.2 does not start), so the 64-bit build runs the Windows tests; the 32-bit build is built and checked statically"
  fi
else
  LMLIB_WIN_BUILD_WHY=${LMLIB_WIN_BUILD_WHY:-"chosen by LMLIB_WIN_BUILD"}
fi
if [ "$LMLIB_WIN_BUILD" = win32 ]; then
  LMLIB_WINE=${LMLIB_WINE:-wine}
  export WINEARCH=win32
else
  LMLIB_WINE=${LMLIB_WINE:-/usr/lib/wine/wine64}
  export WINEARCH=win64
fi
export LMLIB_WIN_BUILD LMLIB_WIN_BUILD_WHY LMLIB_WINE

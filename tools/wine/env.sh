# Sourced by the scripts that run Windows programs. Picks the Windows build whose programs this
# machine can execute: the 32-bit product build where the kernel runs 32-bit code, else the
# 64-bit build (some virtual machines have no 32-bit mode, and wine32 cannot start there).
#   LMLIB_WIN_BUILD   win32 or win64 (build/<that> holds the programs to run)
#   LMLIB_WINE        the Wine loader for it
if [ -z "${LMLIB_WIN_BUILD:-}" ]; then
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    LMLIB_WIN_BUILD=win32
  else
    LMLIB_WIN_BUILD=win64
  fi
fi
if [ "$LMLIB_WIN_BUILD" = win32 ]; then
  LMLIB_WINE=${LMLIB_WINE:-wine}
  export WINEARCH=win32
else
  LMLIB_WINE=${LMLIB_WINE:-/usr/lib/wine/wine64}
  export WINEARCH=win64
fi
export LMLIB_WIN_BUILD LMLIB_WINE

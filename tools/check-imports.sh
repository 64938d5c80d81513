#!/usr/bin/env bash
# Checks that every program of a Windows build imports system DLLs only: a game ships one exe,
# and a DLL of the toolchain (libstdc++, libgcc, winpthread, zlib1) would be missing on a
# player's machine.
#   tools/check-imports.sh build/win32 [build/win64 ...]
set -euo pipefail
# The DLLs every Windows installation has (lower case).
SYSTEM_DLLS=" kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll oleaut32.dll shell32.dll
 winmm.dll imm32.dll msvcrt.dll comdlg32.dll version.dll ws2_32.dll shlwapi.dll uuid.dll
 d3d9.dll ddraw.dll dinput.dll dinput8.dll dsound.dll msacm32.dll dxguid.dll "
status=0
for dir in "$@"; do
  case $(basename "$dir") in
    win64) objdump=x86_64-w64-mingw32-objdump ;;
    *) objdump=i686-w64-mingw32-objdump ;;
  esac
  count=0
  for exe in "$dir"/bin/*.exe; do
    [ -e "$exe" ] || { echo "check-imports: no programs in $dir/bin" >&2; exit 1; }
    count=$((count + 1))
    while read -r dll; do
      lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
      case $SYSTEM_DLLS in
        *" $lower "*) ;;
        *) echo "check-imports: $exe imports $dll, which is not a system DLL" >&2; status=1 ;;
      esac
    done < <("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
  echo "check-imports: $count programs in $dir import system DLLs only"
done
exit $status

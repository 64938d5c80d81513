#!/usr/bin/env bash
# Configures and builds one or both builds.
#   tools/build.sh [host|win32|win64|all] [cmake --build arguments...]
# The Windows build (32-bit, the product) lands in build/win32 (bin/lmapp.exe, bin/lmarc.exe,
# the test exes), the host build in build/host (bin/lmarc, the test programs). build/win64 is
# the same Windows build for 64-bit, made where this machine cannot run 32-bit programs, so
# that the Windows tests still run under Wine; "all" adds it only then.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
shift || true
JOBS=${LMLIB_JOBS:-$(nproc)}

build_host() {
  cmake -S "$ROOT" -B "$ROOT/build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build/host" -j"$JOBS" "$@"
}
build_windows() {
  local dir=$1 arch=$2; shift 2
  cmake -S "$ROOT" -B "$ROOT/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" -DLM_BUILD_ROOT="$ROOT/build" >/dev/null
  cmake --build "$ROOT/build/$dir" -j"$JOBS" "$@"
}

. "$ROOT/tools/wine/env.sh"
case $which in
  host) build_host "$@" ;;
  win32) build_windows win32 i686 "$@" ;;
  win64) build_windows win64 x86_64 "$@" ;;
  all)
    build_host "$@"
    build_windows win32 i686 "$@"
    [ "$LMLIB_WIN_BUILD" = win64 ] && build_windows win64 x86_64 "$@"
    ;;
  *) echo "usage: tools/build.sh [host|win32|win64|all]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Configures and builds one or both builds.
#   tools/build.sh [host|win32|win64|all] [cmake --build arguments...]
# The Windows build (32-bit, the product) lands in build/win32 (bin/lmapp.exe, bin/lmarc.exe,
# the test exes), the host build in build/host (bin/lmarc, the test programs). build/win64 is
# the same Windows build for 64-bit: where this machine cannot run 32-bit programs the Windows
# tests run from it under wine64.
set -euo pipefail
trap 'echo "build.sh: failed: $BASH_COMMAND (line $LINENO)" >&2' ERR
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
shift || true
JOBS=${LMLIB_JOBS:-$(nproc)}

configure_host() {
  cmake -S "$ROOT" -B "$ROOT/build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
build_host() {
  configure_host
  cmake --build "$ROOT/build/host" -j"$JOBS" "$@"
}
build_windows() {
  local dir=$1 arch=$2; shift 2
  # The Windows builds pack their embedded shader archive with the host build's native lmarc:
  # a 32-bit lmarc.exe cannot run where the machine has no 32-bit mode.
  configure_host
  cmake --build "$ROOT/build/host" -j"$JOBS" --target lmarc
  cmake -S "$ROOT" -B "$ROOT/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$arch.cmake" -DLM_BUILD_ROOT="$ROOT/build" \
    -DLM_HOST_LMARC="$ROOT/build/host/bin/lmarc" >/dev/null
  cmake --build "$ROOT/build/$dir" -j"$JOBS" "$@"
}

# shellcheck source=tools/wine/env.sh
. "$ROOT/tools/wine/env.sh"
case $which in
  host) build_host "$@" ;;
  win32) build_windows win32 i686 "$@" ;;
  win64) build_windows win64 x86_64 "$@" ;;
  all)
    build_host "$@"
    build_windows win32 i686 "$@"
    # The 64-bit build runs the Windows tests where 32-bit programs cannot run; it is built
    # everywhere so that it stays green on the machines that need it.
    build_windows win64 x86_64 "$@"
    ;;
  *) echo "usage: tools/build.sh [host|win32|win64|all]" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Configures and builds one or both builds.
#   tools/build.sh [host|win32|all] [cmake --build arguments...]
# The Windows build lands in build/win32 (bin/lmapp.exe, bin/lmarc.exe, the test exes),
# the host build in build/host (bin/lmarc, the test programs).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
shift || true
JOBS=${LMLIB_JOBS:-$(nproc)}

build_host() {
  cmake -S "$ROOT" -B "$ROOT/build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build/host" -j"$JOBS" "$@"
}
build_win32() {
  cmake -S "$ROOT" -B "$ROOT/build/win32" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DLM_BUILD_ROOT="$ROOT/build" >/dev/null
  cmake --build "$ROOT/build/win32" -j"$JOBS" "$@"
}

case $which in
  host) build_host "$@" ;;
  win32) build_win32 "$@" ;;
  all) build_host "$@"; build_win32 "$@" ;;
  *) echo "usage: tools/build.sh [host|win32|all]" >&2; exit 2 ;;
esac

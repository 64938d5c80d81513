#!/usr/bin/env bash
# Sets up, builds both builds and runs every test: the host build's tests natively (under the
# sanitizers), the Windows build's under Wine on a private virtual display.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
export LMLIB_JOBS=${LMLIB_JOBS:-2}

tools/setup/setup.sh
tools/build.sh all
. tools/wine/env.sh

status=0
echo "== host build tests"
ctest --test-dir build/host --output-on-failure -j2 || status=1

echo "== Windows build tests (Wine, build/$LMLIB_WIN_BUILD)"
. tools/xvfb.sh
export WINEPREFIX=$ROOT/build/wine WINEDEBUG=-all
wineserver -k 2>/dev/null || true
start_xvfb 1024x768x24
trap 'stop_xvfb; wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir "build/$LMLIB_WIN_BUILD" --output-on-failure -j2 -LE e2e || status=1
wineserver -k 2>/dev/null || true

echo "== End-to-end runs of the application (Wine)"
ctest --test-dir "build/$LMLIB_WIN_BUILD" --output-on-failure -L e2e || status=1
exit $status

#!/usr/bin/env bash
# Sets up, builds every build and runs every test: the script checks, the host build's tests
# natively (under the sanitizers), the static checks of the 32-bit product, and the Windows
# build's tests under Wine on a private virtual display with a PulseAudio null sink.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
export LMLIB_JOBS=${LMLIB_JOBS:-2}

# Runs one stage; a stage that fails ends the run with one line naming it.
stage() {
  local name=$1; shift
  echo "== $name"
  local code=0
  "$@" || code=$?
  if [ "$code" -ne 0 ]; then
    echo "test.sh: $name failed (exit $code)" >&2
    exit "$code"
  fi
}

stage "set-up" tools/setup/setup.sh
stage "shell scripts (shellcheck)" tools/check-scripts.sh
stage "folder layering (include graph)" tools/include-graph.sh
stage "source format (fix with tools/format-check.sh --fix FILE...)" tools/format-check.sh
stage "build (host, win32 and the build that runs the Windows tests)" tools/build.sh all
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
echo "Windows tests: build/$LMLIB_WIN_BUILD: $LMLIB_WIN_BUILD_WHY"
stage "static checks of the Windows programs" tools/check-imports.sh build/win32 "build/$LMLIB_WIN_BUILD"

failed=()
echo "== host build tests"
ctest --test-dir build/host --output-on-failure -j2 || failed+=("host tests")

echo "== Windows build tests (Wine, build/$LMLIB_WIN_BUILD)"
# shellcheck source=tools/xvfb.sh
. tools/xvfb.sh
# shellcheck source=tools/pulse.sh
. tools/pulse.sh
export WINEPREFIX=$ROOT/build/wine WINEDEBUG=-all
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
cleanup() {
  stop_xvfb
  if declare -F stop_pulse >/dev/null; then stop_pulse; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT
start_xvfb 1024x768x24 || { echo "test.sh: the virtual display did not start" >&2; exit 1; }
if declare -F start_pulse >/dev/null; then
  start_pulse || { echo "test.sh: the PulseAudio null sink did not start" >&2; exit 1; }
fi
# Under Wine on a virtual display, a few tests still fail now and then (a picture lost to a
# deactivation, a recording cut short under load, a rare hang): each gets up to three runs, one
# at a time, and a test that fails all three fails the stage.
ctest --test-dir "build/$LMLIB_WIN_BUILD" --output-on-failure -j1 --repeat until-pass:3 \
  -LE 'e2e' \
  || failed+=("Windows tests")
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

echo "== End-to-end runs of the application (Wine)"
ctest --test-dir "build/$LMLIB_WIN_BUILD" --output-on-failure --repeat until-pass:3 -L e2e \
  || failed+=("end-to-end runs")

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every stage passed"

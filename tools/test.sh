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
stage "API reference (every public declaration has its contract)" tools/docs.sh
stage "build (host, win32 and the build that runs the Windows tests)" tools/build.sh all
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
echo "Windows tests: build/$LMLIB_WIN_BUILD: $LMLIB_WIN_BUILD_WHY"
stage "static checks of the Windows programs" tools/check-imports.sh build/win32 "build/$LMLIB_WIN_BUILD"

failed=()
echo "== host build tests"
ctest --test-dir build/host --output-on-failure -j2 || failed+=("host tests")

echo "== Windows build tests (Wine, build/$LMLIB_WIN_BUILD)"
# shellcheck source=tools/test-session.sh
. tools/test-session.sh
trap stop_test_session EXIT
start_test_session || exit 1
# One run each: a test that fails its first run fails the stage (a player's machine gives no
# second try). Each test has a time limit sized to it, so a hang ends the run and names the test.
# shellcheck disable=SC2119  # the stage takes extra ctest arguments; here there are none
windows_tests || failed+=("Windows tests")

echo "== End-to-end runs of the application (Wine)"
# shellcheck disable=SC2119
e2e_runs || failed+=("end-to-end runs")

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every stage passed"

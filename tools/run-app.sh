#!/usr/bin/env bash
# Sets up, builds the Windows build and runs the test application under Wine.
# With DISPLAY set it opens in a real window and waits for your key press. Without one it runs
# on a virtual display, saves a screenshot to build/screenshot.png, presses a key, and reports.
#   LMLIB_SCREEN  virtual screen geometry (default 1024x768x24)
set -euo pipefail
trap 'echo "run-app.sh: failed: $BASH_COMMAND (line $LINENO)" >&2' ERR
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

tools/setup/setup.sh
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
tools/build.sh win32 --target lmapp
if [ "$LMLIB_WIN_BUILD" != win32 ]; then
  echo "This machine cannot run 32-bit programs: running the 64-bit build of the application."
  tools/build.sh "$LMLIB_WIN_BUILD" --target lmapp
fi

BIN=$ROOT/build/$LMLIB_WIN_BUILD/bin
export WINEPREFIX=$ROOT/build/wine WINEDEBUG=-all

if [ -n "${DISPLAY:-}" ]; then
  echo "Running lmapp.exe; press a key in its window to end it."
  set +e
  (cd "$BIN" && "$LMLIB_WINE" lmapp.exe)
  code=$?
  set -e
else
  # The same run as the end-to-end test: a virtual display, the picture checked on screen,
  # then a key.
  set +e
  python3 tests/app/run_app.py --exe "$BIN/lmapp.exe" --picture app/816x880.png \
    --screen "${LMLIB_SCREEN:-1024x768x24}" --compare --screenshot "$ROOT/build/screenshot.png" \
    --keep-log "$ROOT/build/Log.txt" --expect-log tests/app/expected_log.txt
  code=$?
  set -e
  echo "Screenshot: $ROOT/build/screenshot.png"
  exit $code
fi
case $code in
  0) echo "Exit code: 0" ;;
  255) echo "Exit code: -1 (255)" ;;
  *) echo "Exit code: $code" ;;
esac
echo "Log: $BIN/Log.txt"
exit $code

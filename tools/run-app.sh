#!/usr/bin/env bash
# Sets up, builds the Windows build and runs the test application under Wine.
# With DISPLAY set it opens in a real window and waits for your key press. Without one it runs
# on a virtual display, saves a screenshot to build/screenshot.png, presses a key, and reports.
#   LMLIB_SCREEN  virtual screen geometry (default 1024x768x24)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

tools/setup/setup.sh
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
  . tools/xvfb.sh
  wineserver -k 2>/dev/null || true
  start_xvfb "${LMLIB_SCREEN:-1024x768x24}"
  trap 'stop_xvfb; wineserver -k 2>/dev/null || true' EXIT
  (cd "$BIN" && exec "$LMLIB_WINE" lmapp.exe) &
  app=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --name '^LmLib$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 $app 2>/dev/null || break
    sleep 0.1
  done
  if [ -n "$window" ]; then
    sleep 2  # a few frames, so the picture is on screen
    import -window root "$ROOT/build/screenshot.png"
    echo "Screenshot: $ROOT/build/screenshot.png"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool keydown space; sleep 0.1; xdotool keyup space
  else
    echo "The application window did not appear."
  fi
  set +e
  for _ in $(seq 300); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
  if kill -0 $app 2>/dev/null; then
    echo "The application did not end after the key press; stopping it."
    wineserver -k
  fi
  wait $app
  code=$?
  set -e
fi
case $code in
  0) echo "Exit code: 0" ;;
  255) echo "Exit code: -1 (255)" ;;
  *) echo "Exit code: $code" ;;
esac
echo "Log: $BIN/Log.txt"
exit $code

#!/usr/bin/env bash
# Sets up, builds the Windows build and runs the example game, lmgame, under Wine.
# With DISPLAY set it opens in a real window: play with the arrow keys and Space, P pauses,
# Escape returns to the title and, on the title, ends it. Without a display it plays itself
# (attract mode) for 20 seconds on a virtual display with a null sound device, saves a
# screenshot to build/lmgame.png and reports.
#   LMGAME_SECONDS    how long the virtual-display run plays (default 20; at least 15, as the
#                     run compares the memory in use after the first wave with that at the end)
#   LMLIB_WINEPREFIX  Wine prefix to use (default build/wine)
set -euo pipefail
trap 'echo "run-game.sh: failed: $BASH_COMMAND (line $LINENO)" >&2' ERR
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

tools/setup/setup.sh
# shellcheck source=tools/wine/env.sh
. tools/wine/env.sh
tools/build.sh win32 --target lmgame
if [ "$LMLIB_WIN_BUILD" != win32 ]; then
  echo "This machine cannot run 32-bit programs: running the 64-bit build of the game."
  tools/build.sh "$LMLIB_WIN_BUILD" --target lmgame
fi

BIN=$ROOT/build/$LMLIB_WIN_BUILD/bin
export WINEPREFIX=${LMLIB_WINEPREFIX:-$ROOT/build/wine} WINEDEBUG=-all

if [ -n "${DISPLAY:-}" ]; then
  echo "Running lmgame.exe: Space starts, arrows move, Space fires, P pauses, Escape quits."
  code=0
  (cd "$BIN" && "$LMLIB_WINE" lmgame.exe) || code=$?
  echo "Exit code: $code; high score in $BIN/highscore.txt, log in $BIN/Log.txt"
  exit $code
fi
# The end-to-end test's attract run: the game plays itself, the log and memory are checked.
# shellcheck source=tools/pulse.sh
. tools/pulse.sh
start_pulse
trap stop_pulse EXIT
code=0
python3 tests/lmgame/run_lmgame.py --exe "$BIN/lmgame.exe" --archive "$BIN/lmgame.lma" \
  --mode attract --seconds "${LMGAME_SECONDS:-20}" --screenshot "$ROOT/build/lmgame.png" \
  || code=$?
echo "Screenshot: $ROOT/build/lmgame.png"
exit $code

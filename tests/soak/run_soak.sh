#!/usr/bin/env bash
# Runs lmsoak on a virtual display of the game's size (640 x 480) with a Wine server of its own,
# in the folder given, which holds the soak's files:
#   run_soak.sh EXE FOLDER SECONDS PERIOD WARMUP
# Full screen needs a display mode of the game's size, and a virtual display offers only its own
# size: on the usual 1024 x 768 one every switch to full screen would be refused. A Wine server
# belongs to one display, so the prefix's server is ended before and after the run (like the
# end-to-end runs). Without PULSE_SERVER a null sink of its own is started (tools/pulse.sh).
set -euo pipefail
exe=$1 folder=$2
shift 2
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/xvfb.sh
. "$ROOT/tools/xvfb.sh"
# shellcheck source=tools/pulse.sh
. "$ROOT/tools/pulse.sh"
export WINEPREFIX=${LMLIB_WINEPREFIX:-$ROOT/build/wine}
export LMLIB_WINEPREFIX=$WINEPREFIX WINEDEBUG=${WINEDEBUG:--all}
stop_server() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
own_pulse=0
finish() {
  stop_server
  stop_xvfb
  if [ "$own_pulse" = 1 ]; then stop_pulse; fi
}
trap finish EXIT
stop_server
start_xvfb 640x480x24 || exit 1
if [ -z "${PULSE_SERVER:-}" ]; then
  start_pulse || exit 1
  own_pulse=1
fi
cd "$folder"
"$ROOT/tools/wine/run.sh" "$exe" "$@"

#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: the project's prefix, Wine's own messages
# silenced. CTest uses this as the cross-compiling emulator.
#   LMLIB_WINEPREFIX  prefix to use (default build/wine)
#   DISPLAY           the X display; tools/test.sh starts a virtual one for the whole run
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/wine/env.sh
. "$ROOT/tools/wine/env.sh"
export WINEPREFIX=${LMLIB_WINEPREFIX:-$ROOT/build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec "$LMLIB_WINE" "$@"

# shellcheck shell=bash
# Sourced by tools/test.sh, tools/stress-tests.sh and tools/soak.sh: the session the Windows
# programs run in (a private virtual display, the PulseAudio null sink, the Wine prefix with no
# server left over from an earlier run) and the two Windows stages. Needs tools/wine/env.sh
# sourced first (LMLIB_WIN_BUILD).
#   start_test_session     exports DISPLAY, PULSE_SERVER, WINEPREFIX (= LMLIB_WINEPREFIX when
#                          set, else build/wine) and WINEDEBUG=-all; stop_test_session ends it
#   windows_tests [ctest arguments...]   every Windows test but the end-to-end runs, one at a time
#   e2e_runs [ctest arguments...]        the end-to-end runs (each starts its own display)
# No stage retries a test: a test that fails its first run fails.
TEST_SESSION_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=tools/xvfb.sh
. "$TEST_SESSION_ROOT/tools/xvfb.sh"
# shellcheck source=tools/pulse.sh
. "$TEST_SESSION_ROOT/tools/pulse.sh"

# A program started while the prefix's old server is still going down gets no desktop.
restart_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

start_test_session() {
  export WINEPREFIX=${LMLIB_WINEPREFIX:-$TEST_SESSION_ROOT/build/wine} WINEDEBUG=-all
  # The programs ctest starts go through tools/wine/run.sh, which reads LMLIB_WINEPREFIX.
  export LMLIB_WINEPREFIX=$WINEPREFIX
  restart_wineserver
  start_xvfb 1024x768x24 || { echo "test-session: the virtual display did not start" >&2; return 1; }
  start_pulse || { echo "test-session: the PulseAudio null sink did not start" >&2; return 1; }
}

stop_test_session() {
  stop_xvfb
  stop_pulse
  restart_wineserver
}

windows_tests() {
  ctest --test-dir "$TEST_SESSION_ROOT/build/$LMLIB_WIN_BUILD" --output-on-failure -j1 -LE e2e "$@"
}

e2e_runs() {
  restart_wineserver
  ctest --test-dir "$TEST_SESSION_ROOT/build/$LMLIB_WIN_BUILD" --output-on-failure -L e2e "$@"
}

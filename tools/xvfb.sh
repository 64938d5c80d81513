# shellcheck shell=bash
# Sourced by the run scripts: starts a private virtual display and exports DISPLAY.
#   start_xvfb WIDTHxHEIGHTxDEPTH     stop_xvfb
# Xvfb chooses a free display number itself and reports it once it accepts connections
# (-displayfd): picking a number by looking for lock files races with other runs.
start_xvfb() {
  local geometry=${1:-1024x768x24} fifo number=""
  fifo=$(mktemp -u /tmp/lmlib-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 30 number < "$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "xvfb: could not start Xvfb" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=:$number
}
stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
}

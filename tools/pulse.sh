# shellcheck shell=bash
# Sourced by the run scripts: starts a private PulseAudio server with a null sink, so that
# DirectSound under Wine has a device (without one DirectSoundCreate8 fails), and what is played
# can be recorded from the sink's monitor:  parec -d nullsink.monitor
#   start_pulse     exports PULSE_SERVER, PULSE_RUNTIME_PATH and LMLIB_PULSE_DIR
#   stop_pulse
start_pulse() {
  local root=${LMLIB_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}
  LMLIB_PULSE_DIR=$(mktemp -d "$root/pulse.XXXXXX")
  mkdir -p "$LMLIB_PULSE_DIR/runtime" "$LMLIB_PULSE_DIR/home"
  chmod 700 "$LMLIB_PULSE_DIR/runtime"
  # As root PulseAudio refuses to run per-user unless it is told it may.
  XDG_RUNTIME_DIR=$LMLIB_PULSE_DIR/runtime HOME=$LMLIB_PULSE_DIR/home \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
      -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$LMLIB_PULSE_DIR/runtime/native" \
      -L "module-always-sink" >"$LMLIB_PULSE_DIR/pulse.log" 2>&1 &
  PULSE_PID=$!
  export PULSE_SERVER=unix:$LMLIB_PULSE_DIR/runtime/native
  export PULSE_RUNTIME_PATH=$LMLIB_PULSE_DIR/runtime LMLIB_PULSE_DIR
  local _
  for _ in $(seq 100); do
    if pactl info >/dev/null 2>&1; then
      pactl set-default-sink nullsink >/dev/null 2>&1 || true
      return 0
    fi
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "pulse: the PulseAudio server did not start (log: $LMLIB_PULSE_DIR/pulse.log)" >&2
  return 1
}
stop_pulse() {
  if [ -n "${PULSE_PID:-}" ]; then
    kill "$PULSE_PID" 2>/dev/null || true
    wait "$PULSE_PID" 2>/dev/null || true
  fi
  PULSE_PID=""
  if [ -n "${LMLIB_PULSE_DIR:-}" ]; then rm -rf "$LMLIB_PULSE_DIR"; fi
  unset PULSE_SERVER PULSE_RUNTIME_PATH LMLIB_PULSE_DIR
}

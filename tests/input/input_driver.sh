#!/usr/bin/env bash
# Runs an input test program and carries out the key and mouse actions it asks for.
#   input_driver.sh <command...>     (run in the test's working folder)
# The program writes one line of actions into "input_request" (renamed into place, so it is
# never read half-written) and waits for "input_done". Actions, separated by ";":
#   focus | down KEY | up KEY | sleep S | move X Y (in the test window) | moveabs X Y |
#   press BUTTON | release BUTTON
# A line that begins with "async " is answered at once and carried out in the background.
set -u
REQUEST=input_request
DONE=input_done
TITLE='^LmInputTest$'
rm -f "$REQUEST" "$DONE" input_request.tmp

"$@" &
PROGRAM=$!
trap 'kill $PROGRAM 2>/dev/null' EXIT

window_id() {
  xdotool search --name "$TITLE" 2>/dev/null | head -1
}

perform() {
  local wid steps step
  wid=$(window_id)
  IFS=';' read -ra steps <<< "$1"
  for step in "${steps[@]}"; do
    local words
    read -ra words <<< "$step"
    set -- "${words[@]}"
    case "${1:-}" in
      focus) [ -n "$wid" ] && xdotool windowfocus --sync "$wid" ;;
      down) xdotool keydown "$2" ;;
      up) xdotool keyup "$2" ;;
      sleep) sleep "$2" ;;
      # No --sync: it waits for ever when the pointer is already there.
      move) [ -n "$wid" ] && xdotool mousemove --window "$wid" "$2" "$3" && sleep 0.05 ;;
      moveabs) xdotool mousemove "$2" "$3" && sleep 0.05 ;;
      press) xdotool mousedown "$2" ;;
      release) xdotool mouseup "$2" ;;
      "") ;;
      *) echo "input_driver: unknown action '$step'" >&2 ;;
    esac
  done
}

while kill -0 $PROGRAM 2>/dev/null; do
  if [ -f "$REQUEST" ]; then
    line=$(head -1 "$REQUEST")
    rm -f "$REQUEST"
    case "$line" in
      async\ *) (perform "${line#async }") & ;;
      *) perform "$line" ;;
    esac
    touch "$DONE"
  else
    sleep 0.02
  fi
done
trap - EXIT
wait $PROGRAM

#!/usr/bin/env bash
# Types into bin/lmtype.exe with real key presses (xdotool) and checks what it leaves behind:
# typed.txt beside the program with exactly the expected bytes and exit code 0 after Enter,
# no typed.txt and exit code 1 after Escape.
#   lmtype_driver.sh <wine runner> <lmtype.exe>
set -u
RUN=$1
EXE=$2
DIR=$(dirname "$EXE")
OUT="$DIR/typed.txt"
TITLE='^LmLib$'
# The last line of the library's start-up that the log shows before the program's loop.
STARTED='文字コードバッファの初期化を行います... 完了しました'
failures=0

press() {  # press KEY...: each key down and up again, slowly enough for a 60 Hz frame
  local key
  for key in "$@"; do
    xdotool keydown "$key"; sleep 0.08; xdotool keyup "$key"; sleep 0.08
  done
}

# shifted KEY...: the keys with Shift held. The field reads Shift when it applies the key, on
# the next frame, so Shift stays down well beyond a slow frame.
shifted() {
  xdotool keydown Shift_L; sleep 0.3
  local key
  for key in "$@"; do
    xdotool keydown "$key"; sleep 0.1; xdotool keyup "$key"; sleep 0.3
  done
  sleep 0.5
  xdotool keyup Shift_L; sleep 0.2
}

type_text() {  # type_text WORD: its letters one key at a time (lower-case letters and digits)
  local i
  for ((i = 0; i < ${#1}; i++)); do press "${1:i:1}"; done
}

# Colours lmtype draws (0xRRGGBB as ImageMagick writes them): its background, and the
# highlight under selected text.
BACKGROUND='#203040'
HIGHLIGHT='#FFFF14'

# True once the screen shows the colour; tries at most N times.
wait_for_color() {
  local attempt
  for attempt in $(seq 1 "$2"); do
    import -window root png:- 2>/dev/null | convert png:- -format %c histogram:info:- 2>/dev/null |
      grep -qi "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Starts the program (its Log.txt lands in the current folder) and focuses its window once the
# library has started, as a player types once the field is there: keys pressed during start-up
# are not meant for the field. False when no window or no started library appeared.
start_program() {
  rm -f "$OUT" Log.txt
  "$RUN" "$EXE" &
  PID=$!
  local wid="" attempt
  for attempt in $(seq 1 300); do
    wid=$(xdotool search --name "$TITLE" 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    [ "$attempt" -eq 300 ] || sleep 0.1
  done
  if [ -z "$wid" ]; then
    echo "no window of $EXE"
    return 1
  fi
  for attempt in $(seq 1 300); do
    [ -f Log.txt ] && iconv -f CP932 -t UTF-8 Log.txt 2>/dev/null | grep -q "$STARTED" && break
    [ "$attempt" -eq 300 ] || sleep 0.1
  done
  if [ "$attempt" -eq 300 ]; then
    echo "the library did not start"
    return 1
  fi
  if ! wait_for_color "$BACKGROUND" 600; then
    echo "lmtype never showed its screen"
    return 1
  fi
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

# check_result NAME EXPECTED_EXIT EXPECTED_BYTES (hex; "none": no typed.txt)
check_result() {
  local name=$1 want_exit=$2 want_hex=$3 attempt code got=none
  for attempt in $(seq 1 200); do
    kill -0 "$PID" 2>/dev/null || break
    [ "$attempt" -eq 200 ] || sleep 0.1
  done
  if kill -0 "$PID" 2>/dev/null; then
    echo "FAIL $name: still running"
    kill "$PID"; wait "$PID"
    failures=$((failures + 1))
    return
  fi
  wait "$PID"; code=$?
  [ -f "$OUT" ] && got=$(od -An -tx1 -v "$OUT" | tr -d ' \n')
  if [ "$code" != "$want_exit" ] || [ "$got" != "$want_hex" ]; then
    echo "FAIL $name: exit $code (want $want_exit), typed.txt $got (want $want_hex)"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# "taro" typed with mistakes and put right: BackSpace, Left/Right, Delete, then Enter.
if start_program; then
  type_text tqaro          # tqaro|
  press Left Left Left     # tq|aro
  press BackSpace          # t|aro
  press End
  type_text xy             # taroxy|
  press Left Left          # taro|xy
  press Delete Delete      # taro|
  press Home Right Right   # ta|ro
  press Delete             # ta|o
  type_text r              # tar|o
  press Return
fi
check_result name_with_corrections 0 "7461726f"

# A selection made with Shift is replaced by what is typed, or removed with Delete.
if start_program; then
  type_text abc
  sleep 1.5                # the new letters' glyphs are made while the frame is drawn
  shifted Home             # [abc]
  type_text ken            # ken|
  sleep 1.5
  shifted Left Left        # k[en]
  # The field is drawn: the selection shows on its highlight.
  if ! wait_for_color "$HIGHLIGHT" 50; then
    echo "FAIL select_and_retype: no selection highlight on the screen"
    failures=$((failures + 1))
  fi
  press Delete             # k|
  type_text ai             # kai|
  press Return
fi
check_result select_and_retype 0 "6b6169"

if start_program; then
  type_text secret
  press Escape
fi
check_result escape_cancels 1 none

if start_program; then
  press Return
fi
check_result enter_on_empty_field 0 ""

rm -f "$OUT"
exit $((failures > 0))

#!/usr/bin/env bash
# Plays sound files with bin/lmplay.exe under Wine and records the PulseAudio null sink's
# monitor: each file must sound at 440 Hz for its length (+-5 %), exit 0 and leave an empty
# allocation dump; a file no reader accepts must exit -1 with its log lines.
#   lmplay_driver.sh BUILD_BIN FILES_DIR
# Needs DISPLAY and a running null sink (tools/pulse.sh: start_pulse); starts one when
# PULSE_SERVER is not set.
set -u
bin=$1
files=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
run="$root/tools/wine/run.sh"
analyse="$root/tests/sound/analyse_recording.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/lmplay.XXXXXX")
started_pulse=0
if [ -z "${PULSE_SERVER:-}" ]; then
  # shellcheck source=tools/pulse.sh
  . "$root/tools/pulse.sh"
  start_pulse || exit 1
  started_pulse=1
fi
cleanup() {
  rm -rf "$work"
  if [ "$started_pulse" = 1 ]; then stop_pulse; fi
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0

utf8_log() { iconv -f CP932 -t UTF-8 Log.txt 2>/dev/null; }

clean_dump() {
  utf8_log | tail -3 | grep -q "Total size:0(0.000kb)  Alloc num:0"
}

# play NAME EXPECT_MS [lmplay options...]
play() {
  local name=$1 ms=$2
  shift 2
  rm -f Log.txt rec.raw
  # parec's default fragment is about two seconds: killed, it drops what it has not handed
  # over yet, which cut recordings short or left them silent. Small fragments keep the file
  # within a few tens of milliseconds of the sink.
  parec -d nullsink.monitor --latency-msec=20 --format=s16le --rate=44100 --channels=2 --raw \
    > rec.raw &
  local recorder=$!
  # Play only once the recorder delivers (0.1 s of the monitor's silence in the file).
  local _
  for _ in $(seq 100); do
    [ "$(stat -c %s rec.raw 2>/dev/null || echo 0)" -ge 17640 ] && break
    sleep 0.05
  done
  timeout 120 "$run" "$bin/lmplay.exe" "Z:$files/$name" "$@" 2>/dev/null
  local rc=$?
  sleep 0.5
  kill "$recorder"
  wait "$recorder" 2>/dev/null
  local result
  result=$(python3 "$analyse" rec.raw --expect-hz 440 --expect-ms "$ms" --peak-at-least 8000 --peak-at-most 24000)
  local analysed=$?
  if [ "$rc" != 0 ] || [ "$analysed" != 0 ] || ! clean_dump; then
    echo "FAIL $name $*: exit $rc; $result"
    utf8_log | grep -E "失敗|音声" | head -5
    failures=$((failures + 1))
  else
    echo "ok   $name $*: $result"
  fi
}

play tone440.wav 1000
play tone440.wav 1000 --stream
play float.wav 500
play ima.wav 1000
play ms.wav 1000
play tone.ogg 1000
play tone.ogg 1000 --stream
play tone.mp3 1000
play tagged.mp3 1000 --stream
play tone440.wav 2000 --loop 1

# Frames whose headers are right but whose contents are noise: the decoder makes what it can
# of them; the program must neither crash nor hang, and must leave nothing allocated.
rm -f Log.txt
timeout 120 "$run" "$bin/lmplay.exe" "Z:$files/garbage.mp3" 2>/dev/null
rc=$?
if { [ "$rc" != 0 ] && [ "$rc" != 255 ]; } || ! clean_dump; then
  echo "FAIL garbage.mp3: exit $rc"
  failures=$((failures + 1))
else
  echo "ok   garbage.mp3: exit $rc"
fi

# A file no reader accepts: -1 (255 as Wine reports it) and the load's lines.
rm -f Log.txt
timeout 120 "$run" "$bin/lmplay.exe" "Z:$files/noise.bin"
rc=$?
if [ "$rc" != 255 ] || ! utf8_log | grep -q "音声ファイルのＰＣＭへの変換に失敗しました" ||
   ! utf8_log | grep -q "右記の音声ファイルのロードに失敗しました_2：" || ! clean_dump; then
  echo "FAIL noise.bin: exit $rc"
  failures=$((failures + 1))
else
  echo "ok   noise.bin: refused"
fi

echo "$failures failure(s)"
[ "$failures" = 0 ]

#!/usr/bin/env bash
# Makes lmgame's sound effects (WAV, with sox) and its music (a short tune made with sox,
# encoded to Ogg Vorbis with oggenc), so that no sound is downloaded or kept as a binary.
#   make_sounds.sh OUT_FOLDER
set -euo pipefail
out=$1
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
wav=(-r 44100 -c 1 -b 16)

# Effects. The shot is a plain 2 kHz blip: the end-to-end test listens for that tone, and the
# music below keeps well clear of it (keep tests/lmgame/run_lmgame.py in step).
sox -n "${wav[@]}" "$out/shot.wav" synth 0.12 sine 2000 fade q 0.003 0.12 0.08 vol 0.7
# An explosion: brown noise that dies away, a little low-passed so it thumps.
sox -n "${wav[@]}" "$out/boom.wav" synth 0.6 brownnoise fade q 0.005 0.6 0.55 lowpass 1200 vol 0.9
# The player hit: a falling saw tone.
sox -n "${wav[@]}" "$out/hurt.wav" synth 0.7 sawtooth 320:70 fade q 0.005 0.7 0.5 vol 0.5

# Music: 8 bars of 4 beats at 140 beats a minute, a plucked sine melody over a bass line, with
# every note ending before the bar line so that the loop joins without a click. Notes are
# sox's names (A4 = 440 Hz); '-' is a rest.
beat=0.428571
note() {  # note NAME: one chain of sox's synth for one beat (a rest is silence)
  if [ "$1" = - ]; then
    printf 'synth %s sine 100 vol 0 : ' "$beat"
  else
    printf 'synth %s sine %s fade q 0.01 %s 0.3 : ' "$beat" "$1" "$beat"
  fi
}
sequence() {  # sequence FILE NOTES...: the notes one beat each, in one file
  local file=$1 chains="" n
  shift
  for n in "$@"; do chains+=$(note "$n"); done
  # shellcheck disable=SC2086  # the chains are words of sox's effect syntax
  sox -n "${wav[@]}" "$file" ${chains% : }
}
sequence "$tmp/melody.wav" \
  E4 G4 A4 - E4 G4 B4 A4  E4 G4 A4 - G4 E4 D4 -  C4 E4 G4 - C4 E4 A4 G4  D4 F4 A4 G4 F4 E4 D4 - \
  E4 G4 A4 - E4 G4 B4 A4  C5 B4 A4 - G4 E4 D4 -  C4 E4 G4 - A4 G4 E4 D4  E4 - E4 - E4 - - -
sequence "$tmp/bass.wav" \
  A2 - A2 - A2 - A2 -  A2 - A2 - G2 - G2 -  F2 - F2 - F2 - F2 -  D2 - D2 - G2 - G2 - \
  A2 - A2 - A2 - A2 -  F2 - F2 - G2 - G2 -  F2 - F2 - G2 - G2 -  A2 - A2 - A2 - A2 -
sox -m -v 0.35 "$tmp/melody.wav" -v 0.45 "$tmp/bass.wav" -c 2 "$tmp/music.wav"
oggenc --quiet -q 3 -o "$out/music.ogg" "$tmp/music.wav"

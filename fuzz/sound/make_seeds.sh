#!/usr/bin/env bash
# Seed corpus for the sound fuzzers: small files made by sox, lame and oggenc, and a small
# Theora movie with a Vorbis track made by the movie tests' encoder.
#   make_seeds.sh OUTDIR MAKE_MOVIES   (OUTDIR/wav, OUTDIR/mp3, OUTDIR/ogg, OUTDIR/midi)
set -eu
out=$1
maker=$2
mkdir -p "$out/wav" "$out/mp3" "$out/ogg" "$out/midi"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 8000 -c 1 -b 16 "$out/wav/pcm16.wav" synth 0.05 sine 440
sox -n -r 8000 -c 2 -b 8 "$out/wav/pcm8.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 -b 32 -e floating-point "$out/wav/float.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 -e ima-adpcm "$out/wav/ima.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 -b 16 "$work/tone.wav" synth 0.2 sine 440
lame --quiet -b 32 "$work/tone.wav" "$out/mp3/plain.mp3"
lame --quiet -b 32 --add-id3v2 --tt T "$work/tone.wav" "$out/mp3/tagged.mp3"
oggenc -Q -q 0 -o "$out/ogg/tone.ogg" "$work/tone.wav"
# Chained files (one stream after another) whose last link is cut after its first page: the
# mapping of the links then fails on the next link's headers (two links) or after a whole
# link was read (three links). Fixed serial numbers keep the files the same on every build.
for serial in 1 2 3; do
  oggenc -Q -q 0 -s "$serial" -o "$work/link$serial.ogg" "$work/tone.wav"
done
head -c 58 "$work/link3.ogg" > "$work/cut.ogg"  # the identification page alone
cat "$work/link1.ogg" "$work/cut.ogg" > "$out/ogg/chain-cut.ogg"
cat "$work/link1.ogg" "$work/link2.ogg" "$work/cut.ogg" > "$out/ogg/chain3-cut.ogg"
cat "$work/link1.ogg" "$work/link2.ogg" > "$out/ogg/chain2.ogg"
"$maker" "$out/ogg/movie.ogv" 32 32 4 2 sound
# Standard MIDI files: format 0 with one note, and a header that claims more than it holds.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\74\100\140\200\74\0\0\377\57\0' \
  > "$out/midi/note.mid"
printf 'MThd\0\0\0\10\0\1\0\2\0\140\0\0MTrk\0\0\0\4\0\377\57\0' > "$out/midi/long-header.mid"

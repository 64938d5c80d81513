#!/usr/bin/env bash
# Seed corpus for the sound fuzzers: small files made by sox, lame and oggenc.
#   make_seeds.sh OUTDIR   (OUTDIR/wav, OUTDIR/mp3, OUTDIR/ogg)
set -eu
out=$1
mkdir -p "$out/wav" "$out/mp3" "$out/ogg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 8000 -c 1 -b 16 "$out/wav/pcm16.wav" synth 0.05 sine 440
sox -n -r 8000 -c 2 -b 8 "$out/wav/pcm8.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 -b 32 -e floating-point "$out/wav/float.wav" synth 0.05 sine 440
sox -n -r 8000 -c 1 -b 16 "$work/tone.wav" synth 0.2 sine 440
lame --quiet -b 32 "$work/tone.wav" "$out/mp3/plain.mp3"
lame --quiet -b 32 --add-id3v2 --tt T "$work/tone.wav" "$out/mp3/tagged.mp3"
oggenc -Q -q 0 -o "$out/ogg/tone.ogg" "$work/tone.wav"

#!/usr/bin/env bash
# Makes the files of the media-framework decoder test with Debian's sox into the folder given:
# a FLAC only the framework reads, a WAV, and the raw PCM of each as sox decodes it.
#   make_dshow_files.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
sox -n -r 44100 -c 2 -b 16 dshow_tone.wav synth 0.7 sine 440 sine 660 vol 0.5
sox dshow_tone.wav dshow_tone.flac
sox dshow_tone.flac -t raw -e signed -b 16 dshow_tone_flac.raw
sox dshow_tone.wav -t raw -e signed -b 16 dshow_tone_wav.raw
head -c 30000 /dev/zero | tr '\0' 'Q' > dshow_garbage.bin
touch .complete

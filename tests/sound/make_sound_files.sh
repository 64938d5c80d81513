#!/usr/bin/env bash
# Makes the sound test files with Debian's own tools (sox, oggenc, lame) and the reference
# decodes (sox for ADPCM, oggdec for Vorbis, mpg123 for MP3) into the folder given.
#   make_sound_files.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# 440 Hz, half scale: 1 s stereo 16-bit at 44.1 kHz, and the other shapes the tests need.
sox -n -r 44100 -c 2 -b 16 tone440.wav synth 1.0 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 tone440_long.wav synth 2.0 sine 440 vol 0.5
sox -n -r 22050 -c 2 -b 16 tone440_22k.wav synth 0.5 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 short880.wav synth 0.3 sine 880 vol 0.5
sox -n -r 44100 -c 1 -b 32 -e floating-point float.wav synth 0.5 sine 440 vol 0.5
sox -n -r 8000 -c 1 -b 8 long181.wav synth 181 sine 440 vol 0.5
sox tone440.wav -e ima-adpcm ima.wav
sox ima.wav -t raw -e signed -b 16 ima.raw
sox tone440.wav -e ms-adpcm ms.wav
sox ms.wav -t raw -e signed -b 16 ms.raw
oggenc -Q -q 4 -o tone.ogg tone440.wav
oggdec -Q -R -b 16 -e 0 -s 1 -o tone_ogg.raw tone.ogg
lame --quiet -b 128 tone440.wav tone.mp3
mpg123 -q -e s16 -s tone.mp3 > tone_mp3.raw
lame --quiet -b 128 --add-id3v2 --tt Title --ta Artist tone440.wav tagged.mp3
# Hostile inputs: a broken Ogg page (bytes changed past the headers), garbage with MP3-like
# frame headers, a truncated RIFF.
cp tone.ogg broken.ogg
printf 'XXXXXXXXXXXXXXXX' | dd of=broken.ogg bs=1 seek=4200 conv=notrunc status=none
head -c 30 tone440.wav > truncated.wav
python3 - <<'PY'
import random
random.seed(7)
data = bytearray()
for _ in range(200):
    data += bytes([0xFF, 0xFB, 0x90, 0x64])
    data += bytes(random.getrandbits(8) for _ in range(413))
open("garbage.mp3", "wb").write(bytes(data))
open("noise.bin", "wb").write(bytes(random.getrandbits(8) for _ in range(20000)))
PY
touch .complete

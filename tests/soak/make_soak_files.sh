#!/usr/bin/env bash
# Makes the soak's files with Debian's own tools into the folder given:
#   soak_sprite.png  a 64 x 64 test picture (GStreamer's test source and PNG encoder)
#   soak_movie.ogv   4 s of a moving test picture, 160 x 120 at 15 frames a second, Theora
#   soak_loop.ogg    a 3 s chord for the looping stream (sox, oggenc)
#   make_soak_files.sh OUTDIR
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=smpte \
  ! video/x-raw,width=64,height=64 ! pngenc ! filesink location=soak_sprite.png >/dev/null
gst-launch-1.0 -q -e videotestsrc num-buffers=60 pattern=ball \
  ! video/x-raw,width=160,height=120,framerate=15/1 ! videoconvert ! theoraenc ! oggmux \
  ! filesink location=soak_movie.ogv >/dev/null
sox -n -r 44100 -c 2 -b 16 soak_loop.wav synth 3.0 sine 440 sine 554 vol 0.3
oggenc -Q -q 3 -o soak_loop.ogg soak_loop.wav
rm -f soak_loop.wav
touch .complete

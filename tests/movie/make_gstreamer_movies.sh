#!/bin/bash
# Makes the screen test movie (frame numbers as blocks over colour bars, 160 x 120, 10 frames a
# second, 90 frames) with a 9 s 440 Hz tone the way a person would, with GStreamer's command-line
# tools from Debian's packages rather than this project's own encoder:
#   gst_screen_sound.ogv  Theora and Vorbis, muxed by oggmux
#   gst_screen_sound.avi  Motion JPEG and 16-bit PCM, muxed by avimux
#
#   make_gstreamer_movies.sh MAKE_MOVIES OUTDIR
set -euo pipefail
maker=$1
out=$2
mkdir -p "$out"
raw=$out/gst_frames.rgb
"$maker" --raw "$raw" 160 120 90
frames="filesrc location=$raw ! rawvideoparse format=rgb width=160 height=120 framerate=10/1"
# 90 buffers of 4,410 samples: 9 s.
tone="audiotestsrc freq=440 volume=0.3 samplesperbuffer=4410 num-buffers=90"
tone="$tone ! audio/x-raw,format=S16LE,rate=44100,channels=2"
# shellcheck disable=SC2086  # the pipelines are words for gst-launch
gst-launch-1.0 -q -e $frames ! videoconvert ! theoraenc ! queue ! oggmux name=mux \
  ! filesink location="$out/gst_screen_sound.ogv" \
  $tone ! audioconvert ! vorbisenc ! queue ! mux. >/dev/null
# shellcheck disable=SC2086
gst-launch-1.0 -q -e $frames ! videoconvert ! jpegenc quality=90 ! queue ! avimux name=mux \
  ! filesink location="$out/gst_screen_sound.avi" \
  $tone ! queue ! mux. >/dev/null
rm -f "$raw"

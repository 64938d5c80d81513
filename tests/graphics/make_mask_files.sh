#!/usr/bin/env bash
# Makes the mask test pictures with Debian's ImageMagick into the folder given.
#   make_mask_files.sh OUTDIR
set -eu
out=$1
mkdir -p "$out"
cd "$out"
# mask.png, 24 x 16 RGBA without antialiasing. Set by LoadMask (light and opaque): white
# (4,2)-(11,9), #808080 (14,2)-(17,5), white at alpha 128 (0,0)-(2,1). Clear: the black ground,
# #7F7F7F (14,8)-(17,11), white at alpha 0 (19,2)-(22,13), white at alpha 127 (0,12)-(3,15).
# Rectangles include both corners. The alpha comes from the grey picture in brackets.
convert -size 24x16 xc:black +antialias -fill white \
  -draw "rectangle 4,2 11,9" -draw "rectangle 19,2 22,13" -draw "rectangle 0,12 3,15" \
  -draw "rectangle 0,0 2,1" \
  -fill '#808080' -draw "rectangle 14,2 17,5" -fill '#7F7F7F' -draw "rectangle 14,8 17,11" \
  \( -size 24x16 xc:white +antialias -fill black -draw "rectangle 19,2 22,13" \
     -fill '#7F7F7F' -draw "rectangle 0,12 3,15" -fill '#808080' -draw "rectangle 0,0 2,1" \) \
  -alpha off -compose CopyOpacity -composite PNG32:mask.png
# picture.png, 64 x 48: a gradient, the graphic the masked drawing includes.
convert -size 64x48 'gradient:#FF2000-#0040FF' PNG24:picture.png
touch .complete

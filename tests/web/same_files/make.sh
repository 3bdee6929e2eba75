#!/usr/bin/env bash
# Makes the files the same-files page reads natively and in the browser (kept
# in the tree, so both sides read the very same bytes): PNG of several colour
# types and depths, TIFF of each compression the reader takes, and short
# sounds as WAV, AIFF, FLAC, Ogg Vorbis and MP3.
#   tests/web/same_files/make.sh   (ImageMagick, libtiff-tools, sox with its MP3
#                                    format, libsox-fmt-mp3)
set -euo pipefail
cd "$(dirname "$0")"
picture=(-size 23x17 gradient:'#ff2000-#0040ff' \( -size 23x17 radial-gradient:white-black \)
         -compose CopyOpacity -composite)
convert "${picture[@]}" -define png:color-type=6 -depth 8 PNG32:rgba8.png
convert "${picture[@]}" -depth 16 PNG64:rgba16.png
convert -size 23x17 gradient:white-black -colorspace Gray -depth 4 -define png:bit-depth=4 \
  -define png:color-type=0 grey4.png
convert "${picture[@]}" -colors 12 -define png:color-type=3 PNG8:palette_trns.png
convert -size 23x17 gradient:'#10e020-#f00080' -depth 8 PNG24:rgb8.png
convert -size 23x17 gradient:'#10e020-#f00080' -depth 8 -compress none -type TrueColor rgb_none.tif
for c in lzw zip packbits; do
  tiffcp -c "$c" rgb_none.tif "rgb_$c.tif"
done
tiffcp -c zip -r 3 rgb_none.tif rgb_zip_strips.tif
sox -n -r 22050 -b 16 -c 2 tone16.wav synth 0.25 sine 440 sine 660 gain -3
sox -n -r 11025 -b 8 -c 1 tone8.wav synth 0.2 sine 300 gain -3
sox -n -r 44100 -b 24 -c 1 tone24.flac synth 0.2 sine 500 gain -3
sox -n -r 32000 -b 16 -c 2 tone.aiff synth 0.2 sine 350 sine 700 gain -3
sox -n -r 44100 -c 2 tone.ogg synth 0.3 sine 440 sine 550 gain -3
sox -n -r 44100 -c 1 tone.mp3 synth 0.25 sine 480 gain -3

#!/usr/bin/env bash
# Remakes the two pictures that the windows carry: background.jpg, the soft
# dotted-paper background both windows show behind their controls, and
# icon.png, the 32 x 32 window icon (a small picture with the character 字),
# and icon.ico, the same picture as the Windows build's icon resource (one
# 32 x 32 image, 24-bit colour, written by make_icon.py).
# The build does not run this; the pictures it makes are kept in the
# repository. Needs ImageMagick, the WenQuanYi Micro Hei font and python3.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v convert >/dev/null || { echo "make_pictures.sh: ImageMagick's convert is missing" >&2; exit 1; }
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[[ -r $font ]] || { echo "make_pictures.sh: $font is missing (fonts-wqy-microhei)" >&2; exit 1; }

# --- background.jpg: 1920 x 1200, baseline JPEG, three components ------------
# A light warm-to-cool diagonal gradient, a little mottling and fibre so it
# reads as paper, and a faint grid of dots like the cells of character art.
# Everything stays within a few levels of near-white so black labels on it
# stay crisp.
w=1920 h=1200
convert -size 480x300 -seed 11 plasma:gray60-gray40 -colorspace Gray -blur 0x10 \
    -auto-level +level 44%,56% -resize "${w}x${h}!" "$work/mottle.png"
convert -size "${w}x${h}" xc:gray50 -seed 7 -attenuate 0.6 +noise Gaussian \
    -colorspace Gray -motion-blur 0x6+20 "$work/fibre.png"
convert -size 24x24 xc:white -fill '#e4e8ee' -draw 'circle 12,12 12,13.4' "$work/dot.png"
convert -size "${w}x${h}" "tile:$work/dot.png" "$work/dots.png"
convert -size "${w}x${h}" -define gradient:angle=135 'gradient:#faf6ee-#e2e8ec' \
    "$work/mottle.png" -compose SoftLight -composite \
    "$work/fibre.png" -compose SoftLight -composite \
    "$work/dots.png" -compose Multiply -composite \
    -strip -interlace none -sampling-factor 2x2 -quality 90 -type TrueColor \
    "$here/background.jpg"

# --- icon.png: 32 x 32, 24-bit colour ----------------------------------------
# A framed landscape (the picture) overlapped by a dark badge holding 字
# (the characters it becomes).
convert -size 32x32 'xc:#fdfcf8' \
    \( -size 19x19 'gradient:#6aa8e4-#d4eafa' \
       -fill '#f5c542' -draw 'circle 13,5 13,8' \
       -fill '#4f9a45' -draw 'polygon 0,18 0,12 5,7 10,12 13,10 18,14 18,18' \) \
    -geometry +1+1 -compose Over -composite \
    -fill none -stroke '#3b4a5a' -strokewidth 1 -draw 'rectangle 0.5,0.5 19.5,19.5' \
    -stroke '#fdfcf8' -fill '#22354a' -draw 'roundrectangle 12.5,12.5 31.5,31.5 3,3' \
    -stroke none -fill white -font "$font" -pointsize 16 -gravity center -annotate +6+6 '字' \
    -strip -depth 8 -type TrueColor -define png:color-type=2 -define png:exclude-chunks=date,time \
    "$here/icon.png"

python3 "$here/make_icon.py" "$here/icon.png" "$here/icon.ico"

identify "$here/background.jpg" "$here/icon.png"
if command -v icotool >/dev/null; then icotool -l "$here/icon.ico"; fi

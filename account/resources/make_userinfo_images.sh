#!/usr/bin/env bash
# Draws the pictures of the user-info popup and the region and language dialog with
# ImageMagick. The results are committed; run this again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"

GREEN='#3EB57D'
GREY='rgb(190,190,190)'

# the user photo when none is cached: a grey head and shoulders on a light disc
convert -size 134x134 xc:none -fill 'rgb(236,236,236)' -draw "circle 67,67 67,0" \
  -fill "$GREY" -draw "circle 67,52 67,28" -draw "ellipse 67,118 44,36 180,360" userphoto_134.png

# radio button: unchecked (left half) and checked (right half)
convert -size 28x14 xc:none -fill white -stroke "$GREY" -strokewidth 1 -draw "circle 7,7 7,1" \
  -stroke "$GREEN" -draw "circle 21,7 21,1" -fill "$GREEN" -stroke none -draw "circle 21,7 21,4" \
  radiobutton_common.png

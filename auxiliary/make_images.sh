#!/usr/bin/env bash
# Draws the pictures of the feedback, settings and advertising windows with ImageMagick. The
# results are committed; run this again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"

# The folder button of the settings rows: normal and hover side by side (28 x 28 each).
folder() {  # out colour
  convert -size 28x28 xc:none -fill none -stroke "$2" -strokewidth 2 \
    -draw "path 'M 5,9 L 11,9 L 13,11 L 23,11 L 23,21 L 5,21 Z'" "$1"
}
folder a.png 'rgb(140,140,140)'
folder b.png 'rgb(48,198,126)'
convert a.png b.png +append set_btn_changepath.png
rm -f a.png b.png

# The close button of the advertisement popups: a white cross on a dark round.
convert -size 18x18 xc:none -fill 'rgba(0,0,0,0.55)' -draw "circle 9,9 9,0" \
  -stroke white -strokewidth 2 -draw "line 5.5,5.5 12.5,12.5" -draw "line 12.5,5.5 5.5,12.5" \
  ad_videopause_close.png

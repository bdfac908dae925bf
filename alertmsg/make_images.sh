#!/usr/bin/env bash
# Draws the alert player's pictures with ImageMagick. The results are committed; run this again
# only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"
LIGHT='rgb(210,210,210)'
ORANGE='rgb(255,130,1)'
export MAGICK_DEPTH=8

# Loading animation: 8 frames of 50 x 50, eight dots on a ring, the bright one turning 45 degrees.
for i in $(seq 0 7); do
  dots=$(awk -v i="$i" 'BEGIN { pi = atan2(0, -1)
    for (k = 0; k < 8; k++) { d = (i - k + 8) % 8; a = d == 0 ? 1 : (d < 3 ? 0.6 - d * 0.15 : 0.2)
      x = 25 + 17 * cos(k * 45 * pi / 180); y = 25 + 17 * sin(k * 45 * pi / 180)
      printf "-fill \"rgba(210,210,210,%.2f)\" -draw \"circle %.1f,%.1f %.1f,%.1f\" ", a, x, y, x + 4, y }
  }')
  eval convert -size 50x50 xc:none "$dots" "loading/common_loading$i.png"
done

# The clip's mark on its thumbnail: a white play triangle in a dark disc, 28 x 28.
convert -size 28x28 xc:none -fill 'rgba(0,0,0,0.55)' -draw "circle 14,14 14,1" \
  -fill white -draw "polygon 10,8 21,14 10,20" AlertMsg/alertmsg_videoimgtumb_fist.png

# Buttons of the player's bar (light on the dark bar; the hover variants are orange).
button() {  # NAME SIZE DRAW...
  local name=$1 size=$2; shift 2
  convert -size "$size" xc:none -fill "$LIGHT" -stroke "$LIGHT" "$@" "AlertMsg/$name.png"
  convert -size "$size" xc:none -fill "$ORANGE" -stroke "$ORANGE" "$@" "AlertMsg/${name}_hover.png"
}
button alertmsg_pre 12x10 -draw "polygon 11,0 11,9 1,5" -draw "line 0,0 0,9"
button alertmsg_next 12x10 -draw "polygon 0,0 0,9 10,5" -draw "line 11,0 11,9"
button alertmsg_play 26x26 -draw "polygon 8,5 8,21 21,13"
button alertmsg_pause 26x26 -draw "rectangle 7,5 10,21" -draw "rectangle 15,5 18,21"
button alertmsg_delete 20x20 -strokewidth 1 -draw "rectangle 5,6 15,18" -draw "line 3,4 17,4" -draw "rectangle 8,1 12,3"
button alertmsg_save 20x20 -strokewidth 2 -draw "line 10,2 10,13" -draw "polygon 5,9 15,9 10,15" -draw "line 3,18 17,18"
button alertmsg_mute 20x20 -draw "polygon 2,7 6,7 11,3 11,17 6,13 2,13" -fill none -strokewidth 2 -draw "line 13,7 18,13" -draw "line 18,7 13,13"
button alertmsg_unmute 20x20 -draw "polygon 2,7 6,7 11,3 11,17 6,13 2,13" -fill none -strokewidth 2 -draw "arc 10,5 17,15 -60,60"
button alertmsg_fullscreen 20x20 -fill none -strokewidth 2 -draw "polyline 2,7 2,2 7,2" -draw "polyline 13,2 18,2 18,7" -draw "polyline 18,13 18,18 13,18" -draw "polyline 7,18 2,18 2,13"
button alertmsg_normal 20x20 -fill none -strokewidth 2 -draw "polyline 7,2 7,7 2,7" -draw "polyline 13,2 13,7 18,7" -draw "polyline 18,13 13,13 13,18" -draw "polyline 7,18 7,13 2,13"
button alertmsg_back 26x26 -fill none -strokewidth 2 -draw "line 6,6 20,20" -draw "line 20,6 6,20"
button alertmsg_retry 80x80 -fill none -strokewidth 4 -draw "arc 12,12 68,68 -30,260" -fill "$LIGHT" -draw "polygon 62,14 70,30 54,28"

#!/usr/bin/env bash
# Draws the alert list's pictures with ImageMagick. The results are committed; run this again
# only after changing a picture here. The refresh button shows the device list's refresh picture.
set -euo pipefail
cd "$(dirname "$0")/Resources/AlertMsg"
export MAGICK_DEPTH=8

ORANGE='rgb(255,130,0)'
GREY='rgb(154,154,154)'
DARK='rgb(80,80,80)'

# Kind icons, 22 x 22: a round badge with the kind's sign; grey when watched, orange when not.
icon() {  # name draw-arguments...
  local name=$1; shift
  for variant in watched unwatched; do
    local colour=$GREY out="alertmsg_typeimg_${name}.png"
    if [ "$variant" = unwatched ]; then colour=$ORANGE; out="alertmsg_typeimg_${name}_unwatch.png"; fi
    convert -size 22x22 xc:none -fill "$colour" -draw "circle 11,11 11,1" -fill white -stroke white "$@" "$out"
  done
}
icon move -strokewidth 2 -draw "line 5,11 17,11" -draw "line 13,7 17,11" -draw "line 13,15 17,11"
icon people -stroke none -draw "circle 11,8 11,5" -draw "ellipse 11,17 6,4 180,360"
icon hand -stroke none -draw "rectangle 7,10 15,17" -draw "rectangle 7,5 8,10" -draw "rectangle 10,4 11,10" \
  -draw "rectangle 13,5 14,10"
icon babycry -stroke none -draw "circle 11,11 11,6" -fill "rgb(200,200,200)" -draw "circle 9,10 9,9" \
  -draw "circle 13,10 13,9"
icon movetracking -fill none -strokewidth 2 -draw "circle 11,11 11,6" -stroke none -fill white -draw "circle 11,11 11,9"
icon soundAbnormal -stroke none -draw "polygon 5,9 8,9 12,5 12,17 8,13 5,13" -fill none -stroke white \
  -strokewidth 1.5 -draw "arc 11,7 17,15 -60,60"
icon vqphoto -stroke none -draw "roundrectangle 5,7 17,16 2,2" -fill "rgb(200,200,200)" -draw "circle 11,11 11,9"
icon pirvqrecord -stroke none -draw "roundrectangle 4,7 13,15 2,2" -draw "polygon 14,11 18,7 18,15"
icon vazezuruva -stroke none -draw "polygon 8,6 16,11 8,16"

# Funnel of the filter button, 12 x 12.
convert -size 12x12 xc:none -fill "$DARK" -draw "polygon 0,1 11,1 7,6 7,11 4,9 4,6" alertmsg_filter_funnel.png

# Arrow under the filter popup's current tab, 12 x 6.
convert -size 12x6 xc:none -fill "$ORANGE" -draw "polygon 0,5 6,0 11,5" alertmsg_filterset_arrowflag.png

# Close button of the filter popup, 18 x 18.
convert -size 18x18 xc:none -stroke "$DARK" -strokewidth 2 -draw "line 4,4 14,14" -draw "line 14,4 4,14" \
  alertmsg_filterset_close.png

# Check boxes of the filter lists, 16 x 16: unchecked and checked.
convert -size 16x16 xc:none -fill white -stroke "$GREY" -draw "roundrectangle 1,1 14,14 2,2" alertmsg_check_off.png
convert -size 16x16 xc:none -fill "rgb(48,198,126)" -stroke "rgb(48,198,126)" -draw "roundrectangle 1,1 14,14 2,2" \
  -fill none -stroke white -strokewidth 2 -draw "polyline 4,8 7,11 12,5" alertmsg_check_on.png

# No camera on the account, 80 x 80: a light camera outline.
convert -size 80x80 xc:none -fill none -stroke 'rgb(210,210,210)' -strokewidth 4 \
  -draw "roundrectangle 8,22 58,62 6,6" -draw "polygon 58,34 74,24 74,60 58,50" -draw "circle 33,42 33,32" \
  alertmsg_nodevice.png

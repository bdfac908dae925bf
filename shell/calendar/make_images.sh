#!/usr/bin/env bash
# Draws the calendar's pictures with ImageMagick. The results are committed; run this again
# only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources/SDCard"
export MAGICK_DEPTH=8
TEAL='rgb(29,187,173)'

# Month arrows, 20 x 20: white on the teal header, faded when disabled.
arrow() {  # name colour points
  convert -size 20x20 xc:none -fill "$2" -stroke "$2" -strokewidth 1 -draw "polygon $3" "$1"
}
arrow SelectValidDate_pre_image_normal.png 'rgb(250,250,250)' '12,5 12,15 6,10'
arrow SelectValidDate_PreData_Image_disabled.png 'rgba(250,250,250,0.35)' '12,5 12,15 6,10'
arrow SelectValidDate_Next_image_normal.png 'rgb(250,250,250)' '8,5 8,15 14,10'
arrow SelectValidDate_Next_image_disabled.png 'rgba(250,250,250,0.35)' '8,5 8,15 14,10'

# The chosen day: a filled teal disc, 24 x 24.
convert -size 24x24 xc:none -fill "$TEAL" -draw "circle 11.5,11.5 11.5,0.5" SDCard_CurDayBK.png
# Rings, 24 x 48: grey (hover) above, teal (today) below.
convert -size 24x48 xc:none -fill none -strokewidth 1.5 \
  -stroke 'rgb(190,190,190)' -draw "circle 11.5,11.5 11.5,1" \
  -stroke "$TEAL" -draw "circle 11.5,35.5 11.5,25" SDCard_SelectItemBK.png
# A day with recordings: a 4 x 4 teal dot.
convert -size 4x4 xc:none -fill "$TEAL" -draw "circle 1.5,1.5 1.5,0" SDCard_HasRecord.png

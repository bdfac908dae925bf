#!/usr/bin/env bash
# Draws the pictures of the cloud download list and the cloud camera list with ImageMagick.
# The results are committed; run this again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"
TEAL='rgb(78,201,191)'
GREY='rgb(150,150,150)'
GREEN='rgb(48,198,126)'
export MAGICK_DEPTH=8

# Download list, video mark 30 x 30: a film frame with a play triangle.
convert -size 30x30 xc:none -fill "$TEAL" -draw "roundrectangle 1,4 28,25 4,4" \
  -fill white -draw "polygon 12,9 12,20 20,14.5" CloudStorage/cloudstorage_download_list_videoflag.png
# Open folder, 14 x 14.
convert -size 14x14 xc:none -fill none -stroke "$GREEN" -strokewidth 1.5 \
  -draw "path 'M 1,3 L 5,3 L 6.5,4.5 L 13,4.5 L 13,12 L 1,12 Z'" CloudStorage/cloudstorage_download_list_opendir.png
# Cancel, 14 x 14: a cross in a circle.
convert -size 14x14 xc:none -fill none -stroke "$GREY" -strokewidth 1.3 -draw "circle 7,7 7,1" \
  -draw "line 4.5,4.5 9.5,9.5" -draw "line 9.5,4.5 4.5,9.5" CloudStorage/cloudstorage_download_list_Cancle.png
# Retry, 14 x 14: a circular arrow.
convert -size 14x14 xc:none -fill none -stroke "$GREEN" -strokewidth 1.5 -draw "arc 2,2 12,12 30,320" \
  -fill "$GREEN" -stroke none -draw "polygon 9,1 13,5 8.5,6" CloudStorage/clouststorage_download_list_refresh.png

# Camera list badges, 22 x 22, in the top right corner of a tile: a clock on orange (the service
# ends within ten days) and an exclamation mark on red (the service has ended).
convert -size 22x22 xc:none -fill 'rgb(251,146,55)' -draw "circle 11,11 11,1" -fill none -stroke white \
  -strokewidth 1.6 -draw "circle 11,11 11,5" -draw "polyline 11,7.5 11,11 13.5,12.5" \
  CloudStorageBuy/cloudstoragelist_item_willexpire.png
convert -size 22x22 xc:none -fill 'rgb(220,70,60)' -draw "circle 11,11 11,1" -fill white \
  -draw "roundrectangle 9.8,5 12.2,13 1,1" -draw "circle 11,16 11,14.7" CloudStorageBuy/cloudstoragelist_item_expire.png

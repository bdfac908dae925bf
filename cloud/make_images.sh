#!/usr/bin/env bash
# Draws the pictures of the cloud download list and the cloud playback page with ImageMagick
# (the cloud camera list's service badges are the purchase pages', cloudbuy/make_images.sh).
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

# The cloud playback page's pictures.
cd CloudStorage

NORMAL='rgb(225,225,225)'
HOVER='rgb(192,157,58)'
DISABLED='rgb(110,110,110)'

# Three states side by side (normal, hover, disabled) of a w x h picture drawn by a function.
states() {  # out w h draw-function
  local out=$1 w=$2 h=$3 draw=$4 parts=()
  local i=0
  for col in "$NORMAL" "$HOVER" "$DISABLED"; do
    "$draw" "$col" "$w" "$h" "/tmp/omd_cs$i.png"
    parts+=("/tmp/omd_cs$i.png")
    i=$((i + 1))
  done
  convert "${parts[@]}" +append +repage "$out"
}

# Download: an arrow down onto a tray, 20 x 20.
download() {
  convert -size "$2x$3" xc:none -fill none -stroke "$1" -strokewidth 2 \
    -draw "line 10,2 10,12" -draw "polyline 5,8 10,13 15,8" -draw "polyline 3,13 3,17 17,17 17,13" "$4"
}
# Delete: a bin, 20 x 20.
delete() {
  convert -size "$2x$3" xc:none -fill none -stroke "$1" -strokewidth 2 \
    -draw "line 3,5 17,5" -draw "line 8,2 12,2" -draw "polyline 5,6 6,18 14,18 15,6" \
    -strokewidth 1.5 -draw "line 9,8 9,15" -draw "line 11,8 11,15" "$4"
}
# Pictures: a framed landscape, 22 x 22.
pictures() {
  convert -size "$2x$3" xc:none -fill none -stroke "$1" -strokewidth 2 -draw "roundrectangle 2,4 19,17 2,2" \
    -fill "$1" -stroke none -draw "polygon 4,15 9,9 12,12 14,10 18,15" -draw "circle 15,7 16.5,7" "$4"
}
states videoplay_cloudstorage_download.png 20 20 download
states videoplay_cloudstorage_delete.png 20 20 delete
states videoplay_cloudstorage_image.png 22 22 pictures

# Close cross of the renew prompt, 10 x 10.
convert -size 10x10 xc:none -stroke 'rgb(200,200,200)' -strokewidth 1.6 -draw "line 1,1 9,9" -draw "line 9,1 1,9" \
  videoplay_cloudstorage_leadbuy_close.png

# The selection window, sliced 10 8 10 8: a translucent body with a solid frame and two grips.
window() {  # out colour translucent-colour
  convert -size 40x36 xc:none -fill "$3" -stroke "$2" -strokewidth 2 -draw "roundrectangle 1,1 38,34 3,3" \
    -fill "$2" -stroke none -draw "rectangle 0,9 5,26" -draw "rectangle 34,9 39,26" "$1"
}
window videoplay_cloudstorage_selecttime_delete_bk.png 'rgb(235,87,70)' 'rgba(235,87,70,0.30)'
window videoplay_cloudstorage_selecttime_download_bk.png 'rgb(39,149,209)' 'rgba(39,149,209,0.30)'

# The time labels, 38 x 16: a 14 px bubble with a pointer in the middle (centred), on its right
# end (left label, pointing at the window from outside) or on its left end (right label).
label() {  # out colour pointer
  local pointer
  case $3 in
    center) pointer="polygon 15,13 23,13 19,16" ;;
    left) pointer="polygon 30,13 37,13 37,16" ;;
    right) pointer="polygon 0,13 7,13 0,16" ;;
  esac
  convert -size 38x16 xc:none -fill "$2" -draw "roundrectangle 0,0 37,13 3,3" -draw "$pointer" "$1"
}
for look in center left right; do
  label "videoplay_cloudstorage_selecttime_delete_$look.png" 'rgb(235,87,70)' "$look"
  label "videoplay_cloudstorage_selecttime_download_$look.png" 'rgb(39,149,209)' "$look"
done
rm -f /tmp/omd_cs*.png

# Day arrows of the cloud-picture viewer's white header, 20 x 20: dark when they step, pale when
# the period ends there.
arrow() {  # out colour points
  convert -size 20x20 xc:none -fill "$2" -draw "polygon $3" "$1"
}
arrow cloudstorage_imageshow_pre.png 'rgb(89,89,89)' "12.5,4.5 12.5,15.5 6.5,10"
arrow cloudstorage_imageshow_pre_disabled.png 'rgb(215,215,215)' "12.5,4.5 12.5,15.5 6.5,10"
arrow cloudstorage_imageshow_next.png 'rgb(89,89,89)' "7.5,4.5 7.5,15.5 13.5,10"
arrow cloudstorage_imageshow_next_disabled.png 'rgb(215,215,215)' "7.5,4.5 7.5,15.5 13.5,10"

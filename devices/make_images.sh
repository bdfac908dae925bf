#!/usr/bin/env bash
# Draws the device list's pictures with ImageMagick. The results are committed; run this
# again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"
mkdir -p MultiVideoShow

ORANGE='rgb(251,146,55)'
GREY='rgb(153,153,153)'
DARK='rgb(80,80,80)'
export MAGICK_DEPTH=8

# Search button, 20 x 20: a grey magnifier.
convert -size 20x20 xc:none -fill none -stroke "$DARK" -strokewidth 2 -draw "circle 8,8 8,2" \
  -strokewidth 3 -draw "line 12.5,12.5 18,18" devicelist_btn_search.png

# Close the search, 20 x 20: a grey cross.
convert -size 20x20 xc:none -stroke "$DARK" -strokewidth 2 -draw "line 4,4 16,16" -draw "line 16,4 4,16" \
  devicelist_btn_search_close.png

# Refresh, three 16 x 18 parts: normal, hover/pressed (orange), disabled (light).
refresh() {  # out colour
  convert -size 16x18 xc:none -fill none -stroke "$2" -strokewidth 2 -draw "ellipse 8,10 6,6 -40,250" \
    -stroke none -fill "$2" -draw "polygon 10,1 15,5 9,8" "$1"
}
refresh /tmp/omd_dl_r1.png "$DARK"
refresh /tmp/omd_dl_r2.png "$ORANGE"
refresh /tmp/omd_dl_r3.png 'rgb(200,200,200)'
convert /tmp/omd_dl_r1.png /tmp/omd_dl_r2.png /tmp/omd_dl_r3.png +append +repage devicelist_btn_refresh.png
rm -f /tmp/omd_dl_r1.png /tmp/omd_dl_r2.png /tmp/omd_dl_r3.png

# "Live Feed Group" icon, 16 x 16: a grey 2 x 2 grid.
convert -size 16x16 xc:none -fill "$GREY" -draw "rectangle 1,1 7,7" -draw "rectangle 9,1 15,7" \
  -draw "rectangle 1,9 7,15" -draw "rectangle 9,9 15,15" MultiVideoShow/MultiVideoShow_btnImage_CreateGroup.png

# Empty list, 80 x 80: a light camera outline.
convert -size 80x80 xc:none -fill none -stroke 'rgb(210,210,210)' -strokewidth 4 \
  -draw "roundrectangle 8,22 58,62 6,6" -draw "polygon 58,34 74,24 74,60 58,50" -draw "circle 33,42 33,32" \
  common_empty_flag.png

# Offline mark, 30 x 30: a white disc outline crossed in red.
convert -size 30x30 xc:none -fill 'rgba(0,0,0,0.35)' -draw "circle 15,15 15,2" -fill none \
  -stroke white -strokewidth 2 -draw "arc 6,9 24,27 200,340" -draw "arc 10,13 20,23 200,340" \
  -stroke 'rgb(235,80,70)' -strokewidth 3 -draw "line 7,7 23,23" unline.png

# PIN mark, 16 x 20: a white padlock.
convert -size 16x20 xc:none -fill none -stroke white -strokewidth 2 -draw "arc 3,1 13,13 180,360" \
  -draw "line 3,7 3,9" -draw "line 13,7 13,9" -stroke none -fill white -draw "roundrectangle 1,9 15,19 2,2" \
  -fill 'rgb(120,120,120)' -draw "rectangle 7,12 9,16" devicelist_item_needpincode.png

# Group row's menu button, 34 x 20: three white dots on a dark pill.
convert -size 34x20 xc:none -fill 'rgba(0,0,0,0.45)' -draw "roundrectangle 0,0 33,19 9,9" -fill white \
  -draw "circle 10,10 10,8" -draw "circle 17,10 17,8" -draw "circle 24,10 24,8" \
  MultiVideoShow/MultiVideoShow_DeviceList_GroupItemMore.png

# Camera in groups, 34 x 20: a small white grid on an orange pill.
convert -size 34x20 xc:none -fill "$ORANGE" -draw "roundrectangle 0,0 33,19 9,9" -fill white \
  -draw "rectangle 11,4 16,9" -draw "rectangle 18,4 23,9" -draw "rectangle 11,11 16,16" -draw "rectangle 18,11 23,16" \
  MultiVideoShow/MultiVideoShow_DeviceList_ItemCameraInGroup.png

# Mask, 87 x 65: clear at the top, darkening towards the bottom so white text stays readable.

# Group placeholders, 174 x 110: 2 x 2 and 3 x 3 grids of dark tiles.
grid() {  # out n
  local n=$2 w=$((174 / $2)) h=$((110 / $2)) draws=()
  for i in $(seq 0 $((n - 1))); do for j in $(seq 0 $((n - 1))); do
    draws+=(-draw "rectangle $((i * w + 2)),$((j * h + 2)) $(((i + 1) * w - 2)),$(((j + 1) * h - 2))")
  done; done
  convert -size 174x110 xc:'rgb(40,35,29)' -fill 'rgb(88,80,70)' "${draws[@]}" "$1"
}
grid MultiVideoShow/MultiVideoShow_DeviceList_GroupItemBk2x2.png 2
grid MultiVideoShow/MultiVideoShow_DeviceList_GroupItemBk3x3.png 3

# Camera and PIN placeholders, w x h: dark backgrounds with a soft light in the middle and no
# drawing of their own. The rows and the state overlays draw their name, marks, retry button,
# messages and PIN boxes in the middle of the picture, so an outline there would cross them.
# The PIN picture is a shade cooler than the camera picture.
placeholder() {  # out w h top-colour bottom-colour
  convert -size "$2x$3" gradient:"$4"-"$5" \
    \( -size "$2x$3" radial-gradient:'rgba(255,255,255,0.07)'-'rgba(255,255,255,0)' \) \
    -compose over -composite -alpha off -depth 8 "$1"
}
placeholder devicelist_bk_default.png 174 98 'rgb(70,63,54)' 'rgb(32,28,23)'
placeholder videodefault_16_9.png 1067 600 'rgb(70,63,54)' 'rgb(32,28,23)'
placeholder mainvideo_pincode_devicelist_itembk.png 174 98 'rgb(58,60,64)' 'rgb(26,27,30)'
placeholder mainvideo_pincodebk.png 1067 600 'rgb(58,60,64)' 'rgb(26,27,30)'

# Editor tile's selection mark, two 22 x 22 halves: unselected ring, selected orange tick.
convert -size 22x22 xc:none -fill 'rgba(0,0,0,0.25)' -stroke white -strokewidth 2 -draw "circle 11,11 11,2" /tmp/omd_s1.png
convert -size 22x22 xc:none -fill "$ORANGE" -draw "circle 11,11 11,1" -fill none -stroke white -strokewidth 2.5 \
  -draw "polyline 6,11 10,15 16,7" /tmp/omd_s2.png
convert /tmp/omd_s1.png /tmp/omd_s2.png +append +repage MultiVideoShow/MultiVideoShow_CreateGroup_SelectItem.png
rm -f /tmp/omd_s1.png /tmp/omd_s2.png

# Editor tile's remove button, three 22 x 22 parts: normal, hover, pressed.
remove() {  # out fill
  convert -size 22x22 xc:none -fill "$2" -draw "circle 11,11 11,1" -stroke white -strokewidth 2 \
    -draw "line 7,7 15,15" -draw "line 15,7 7,15" "$1"
}
remove /tmp/omd_d1.png "$GREY"
remove /tmp/omd_d2.png "$ORANGE"
remove /tmp/omd_d3.png 'rgb(220,110,20)'
convert /tmp/omd_d1.png /tmp/omd_d2.png /tmp/omd_d3.png +append +repage MultiVideoShow/MultiVideoShow_CreateGroup_DeleteItem.png
rm -f /tmp/omd_d1.png /tmp/omd_d2.png /tmp/omd_d3.png

#!/usr/bin/env bash
# Draws the pictures of the sign-up and password-reset pages with ImageMagick. The results
# are committed; run this again only after changing a picture here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$here/Resources/vqregister" "$here/../../resources/Resources/BindDevice"
back() {  # out colour
  convert -size 26x26 xc:none -fill none -stroke "$2" -strokewidth 2 -draw "polyline 16,6 9,13 16,20" "$1"
}
back "$here/../../resources/Resources/BindDevice/binddevice_lefttop_back_normal.png" 'rgb(120,120,120)'
back "$here/../../resources/Resources/BindDevice/binddevice_lefttop_back_hover.png" 'rgb(0,186,173)'
eye() {  # out colour slash
  local extra=()
  [ "$3" = yes ] && extra=(-draw "line 4,16 16,4")
  convert -size 20x20 xc:none -fill none -stroke "$2" -strokewidth 1.5 \
    -draw "path 'M 2,10 Q 10,2 18,10 Q 10,18 2,10 Z'" -fill "$2" -draw "circle 10,10 10,8" "${extra[@]}" "$1"
}
eye "$here/Resources/vqregister/register_seepassword_normal.png" 'rgb(160,160,160)' yes
eye "$here/Resources/vqregister/register_seepassword_checked.png" 'rgb(0,186,173)' no
# an envelope with a check mark, 130 px high
convert -size 200x130 xc:none -fill 'rgb(235,248,246)' -stroke 'rgb(0,186,173)' -strokewidth 3 \
  -draw "roundrectangle 40,25 160,105 8,8" -fill none -draw "polyline 40,28 100,70 160,28" \
  -fill 'rgb(65,207,135)' -stroke none -draw "circle 150,95 150,78" \
  -fill none -stroke white -strokewidth 4 -draw "polyline 141,95 148,102 160,88" \
  "$here/Resources/vqregister/register_registersuccess_bk.png"
# a round check mark, 80 x 80
convert -size 80x80 xc:none -fill 'rgb(65,207,135)' -draw "circle 40,40 40,4" \
  -fill none -stroke white -strokewidth 6 -draw "polyline 22,41 35,54 58,28" \
  "$here/Resources/vqregister/register_resetpasswordsuccess_flag.png"

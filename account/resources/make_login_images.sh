#!/usr/bin/env bash
# Draws the login window's pictures with ImageMagick. The results are committed; run this
# again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"

RED='#E42749'
GREY='rgb(120,120,120)'
TEAL='rgb(39,172,163)'

# the logo: a red rounded square with a white camera
convert -size 70x70 xc:none -fill "$RED" -draw "roundrectangle 0,0 69,69 16,16" \
  -fill none -stroke white -strokewidth 4 -draw "roundrectangle 14,22 46,48 5,5" \
  -fill white -stroke none -draw "polygon 48,30 58,24 58,46 48,40" -draw "circle 30,35 30,30" loginlogon.png

# switch to the QR code: a small QR-like glyph; switch back: a monitor
convert -size 26x26 xc:none -fill none -stroke "$GREY" -strokewidth 2 \
  -draw "rectangle 3,3 10,10" -draw "rectangle 15,3 22,10" -draw "rectangle 3,15 10,22" \
  -fill "$GREY" -stroke none -draw "rectangle 15,15 17,17" -draw "rectangle 20,20 22,22" \
  -draw "rectangle 15,20 17,22" -draw "rectangle 20,15 22,17" login_switchtoQRCode.png
convert -size 26x26 xc:none -fill none -stroke "$GREY" -strokewidth 2 -draw "roundrectangle 3,4 22,17 2,2" \
  -draw "line 12,18 12,21" -draw "line 8,22 17,22" login_switchtoaccount.png

# the error flag: a red disc with a white "!"
convert -size 14x14 xc:none -fill "$RED" -draw "circle 7,7 7,0" -fill white \
  -draw "rectangle 6,3 7,8" -draw "rectangle 6,10 7,11" mainlogin_errorshow_flag.png

# the language flag (a globe) and the position flag (a pin)
convert -size 12x12 xc:none -fill none -stroke "$GREY" -strokewidth 1 -draw "circle 6,6 6,1" \
  -draw "line 1,6 11,6" -draw "ellipse 6,6 2,5 0,360" main_change_language_flag.png
convert -size 9x12 xc:none -fill "$GREY" -draw "path 'M 4.5,11.5 L 1,5 Q 0.5,0.5 4.5,0.5 Q 8.5,0.5 8,5 Z'" \
  -fill white -draw "circle 4.5,4.5 4.5,3" loginpage_position_flag.png

# refresh arrow and the phone's scan glyph
convert -size 14x14 xc:none -fill none -stroke "$TEAL" -strokewidth 2 -draw "arc 2,2 12,12 30,330" \
  -fill "$TEAL" -stroke none -draw "polygon 9,1 13,5 9,6" login_QRCode_Refresh.png
convert -size 29x27 xc:none -fill none -stroke "$GREY" -strokewidth 2 \
  -draw "polyline 2,9 2,2 9,2" -draw "polyline 20,2 27,2 27,9" -draw "polyline 2,18 2,25 9,25" \
  -draw "polyline 20,25 27,25 27,18" -stroke "$RED" -draw "line 5,13 24,13" login_richscan.png

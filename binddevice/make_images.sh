#!/usr/bin/env bash
# Draws the add-camera wizard's pictures with ImageMagick. The results are committed; run this
# again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources/BindDevice"
export MAGICK_DEPTH=8

GREEN='rgb(48,198,126)'
GREY='rgb(93,93,93)'
LIGHT='rgb(224,224,224)'
PALE='rgb(236,248,242)'
ORANGE='rgb(255,163,86)'
RED='rgb(235,87,87)'

# A camera body: rounded head on a stand, lens at (cx, cy) with radius r; the drawing goes
# into the array CAM.
camera() {  # cx cy r colour
  local cx=$1 cy=$2 r=$3 col=$4
  CAM=(-fill white -stroke "$col" -strokewidth 3
    -draw "roundrectangle $((cx - 2 * r)),$((cy - r - r / 2)) $((cx + 2 * r)),$((cy + r + r / 2)) $((r / 2)),$((r / 2))"
    -draw "line $cx,$((cy + r + r / 2)) $cx,$((cy + 2 * r + r / 2))"
    -draw "line $((cx - r)),$((cy + 2 * r + r / 2)) $((cx + r)),$((cy + 2 * r + r / 2))"
    -fill "$col" -stroke none -draw "circle $cx,$cy $((cx + r / 2)),$cy")
}

# Set-up: the camera with sound waves beside it, 270 x 260.
camera 120 110 26 "$GREY"
convert -size 270x260 xc:white -fill "$PALE" -stroke none -draw "circle 135,125 135,20" \
  "${CAM[@]}" -fill none -stroke "$GREEN" -strokewidth 4 \
  -draw "arc 160,80 200,140 -50,50" -draw "arc 170,65 230,155 -50,50" binddevice_configdevice_bk.png

# Wi-Fi: a router with waves, 246 x 199.
convert -size 246x199 xc:white -fill "$PALE" -stroke none -draw "roundrectangle 20,20 226,179 20,20" \
  -fill white -stroke "$GREY" -strokewidth 3 -draw "roundrectangle 63,120 183,150 8,8" \
  -draw "line 90,120 80,95" -draw "line 156,120 166,95" \
  -fill none -stroke "$GREEN" -strokewidth 5 \
  -draw "arc 103,55 143,95 220,320" -draw "arc 88,40 158,110 220,320" -draw "arc 73,25 173,125 220,320" \
  -fill "$GREEN" -stroke none -draw "circle 123,88 123,83" binddevice_inputwifi_bk.png

# Reset: the camera's back with its reset hole and a pin, one picture per model, 360 x 210.
for i in 1 2 3; do
  case $i in
    1) body="roundrectangle 110,30 250,180 20,20" ;;
    2) body="circle 180,105 180,30" ;;
    3) body="roundrectangle 95,55 265,155 50,50" ;;
  esac
  convert -size 360x210 xc:white -fill "$PALE" -stroke "$GREY" -strokewidth 3 -draw "$body" \
    -fill "$GREY" -stroke none -draw "circle 180,105 180,99" \
    -stroke "$ORANGE" -strokewidth 4 -draw "line 186,99 300,20" binddevice_resetcamera_bk_$i.png
done

# The three camera models, 90 x 96: grey, and green when chosen.
for i in 1 2 3; do
  for kind in plain selected; do
    if [ $kind = plain ]; then col=$GREY; frame=$LIGHT; out=binddevice_resetcamera_device_$i.png;
    else col=$GREEN; frame=$GREEN; out=binddevice_resetcamera_device_selected_$i.png; fi
    case $i in
      1) shape="roundrectangle 25,20 65,60 8,8" ;;
      2) shape="circle 45,40 45,18" ;;
      3) shape="roundrectangle 18,28 72,54 13,13" ;;
    esac
    convert -size 90x96 xc:white -fill none -stroke "$frame" -strokewidth 2 -draw "roundrectangle 1,1 88,94 8,8" \
      -fill white -stroke "$col" -strokewidth 3 -draw "$shape" -fill "$col" -stroke none -draw "circle 45,40 45,35" \
      -draw "rectangle 43,62 47,76" -draw "rectangle 33,76 57,80" "$out"
  done
done

# Scan: the camera looking at a screen with a code, 220 x 190.
camera 55 80 14 "$GREEN"
convert -size 220x190 xc:white -fill "$PALE" -stroke none -draw "roundrectangle 10,10 210,180 16,16" \
  -fill white -stroke "$GREY" -strokewidth 3 -draw "roundrectangle 110,40 190,150 8,8" \
  -fill "$GREY" -stroke none -draw "rectangle 125,60 145,80" -draw "rectangle 155,60 175,80" -draw "rectangle 125,110 145,130" \
  -draw "rectangle 155,95 165,105" -draw "rectangle 160,115 175,130" \
  "${CAM[@]}" -stroke "$GREEN" -strokewidth 2 -draw "line 75,80 108,60" -draw "line 75,80 108,130" \
  binddevice_scanQRCode_bk.png

# Pairing: a camera and a cloud with a dot running between them, 30 frames of 270 x 260.
for f in $(seq 0 29); do
  camera 80 150 14 "$GREY"
  x=$(( 95 + f * 80 / 29 ))
  y=$(( 150 - (f * (29 - f)) / 6 ))
  convert -size 270x260 xc:white -fill "$PALE" -stroke none -draw "circle 135,130 135,20" \
    "${CAM[@]}" \
    -fill white -stroke "$GREEN" -strokewidth 3 \
    -draw "path 'M 170,150 L 220,150 Q 235,150 235,135 Q 235,120 220,120 Q 215,100 195,100 Q 175,100 172,120 Q 158,122 158,136 Q 158,150 170,150 Z'" \
    -fill "$GREEN" -stroke none -draw "circle $x,$y $((x + 6)),$y" binddevice_pollBindResult_bkgif/$f.png
done

# Success: a camera with a tick, 377 x 193.
camera 160 85 24 "$GREY"
convert -size 377x193 xc:white -fill "$PALE" -stroke none -draw "roundrectangle 40,10 337,183 24,24" \
  "${CAM[@]}" -fill "$GREEN" -stroke none -draw "circle 250,70 250,40" \
  -fill none -stroke white -strokewidth 6 -draw "polyline 235,70 246,82 266,58" binddevice_bindResultSuccess_bk.png

# Failure: a camera with a cross, 270 x 260.
camera 115 120 24 "$GREY"
convert -size 270x260 xc:white -fill "$PALE" -stroke none -draw "circle 135,130 135,20" \
  "${CAM[@]}" -fill "$RED" -stroke none -draw "circle 185,85 185,63" \
  -fill none -stroke white -strokewidth 5 -draw "line 176,76 194,94" -draw "line 194,76 176,94" \
  binddevice_pollBindResult_fail_bk.png

# Troubleshooting pictures, 270 x 214: the Wi-Fi password, the signal, the router, the firmware.
tip() {  # out drawing...
  local out=$1; shift
  convert -size 270x214 xc:white -fill "$PALE" -stroke none -draw "roundrectangle 20,10 250,204 20,20" "$@" "$out"
}
tip binddevice_pollBindResultFAQ1_bk.png -fill white -stroke "$GREY" -strokewidth 3 \
  -draw "roundrectangle 70,90 200,140 8,8" -fill "$GREY" -stroke none \
  -draw "circle 95,115 100,115" -draw "circle 120,115 125,115" -draw "circle 145,115 150,115" -draw "circle 170,115 175,115" \
  -fill none -stroke "$ORANGE" -strokewidth 4 -draw "arc 110,40 160,90 200,340"
tip binddevice_bindresultsuggest1_bk.png -fill none -stroke "$GREEN" -strokewidth 6 \
  -draw "arc 115,70 155,110 220,320" -stroke "$LIGHT" -draw "arc 95,50 175,130 220,320" -draw "arc 75,30 195,150 220,320" \
  -fill "$GREEN" -stroke none -draw "circle 135,110 135,104"
tip binddevice_bindresultsuggest2_bk.png -fill white -stroke "$GREY" -strokewidth 3 \
  -draw "roundrectangle 75,110 195,145 8,8" -draw "line 100,110 90,80" -draw "line 170,110 180,80" \
  -fill "$GREEN" -stroke none -draw "circle 100,127 100,122" -draw "circle 120,127 120,122" -fill "$ORANGE" -draw "circle 140,127 140,122"
tip binddevice_bindresultsuggest3_bk.png -fill white -stroke "$GREY" -strokewidth 3 \
  -draw "roundrectangle 85,50 185,170 8,8" -fill none -stroke "$GREEN" -strokewidth 6 \
  -draw "line 135,75 135,140" -draw "polyline 110,100 135,75 160,100"

# The device list's add button, 20 x 20 (resources/): a green plus in a ring.
convert -size 20x20 xc:none -fill none -stroke "$GREEN" -strokewidth 2 -draw "circle 10,10 10,2" \
  -draw "line 10,6 10,14" -draw "line 6,10 14,10" ../../../resources/Resources/BindDevice/binddevice_addbtn_bk.png

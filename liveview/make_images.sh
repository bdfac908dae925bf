#!/usr/bin/env bash
# Draws the live view's pictures with ImageMagick. The results are committed; run this
# again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"

TEAL='rgb(0,186,173)'
GOLD='rgb(192,157,58)'
LIGHT='rgb(210,210,210)'
DIM='rgb(120,120,120)'
FONT=DejaVu-Sans-Bold
export MAGICK_DEPTH=8

# Connecting animation: 40 frames of 39 x 62, twelve dots on a ring; a bright head with a
# fading tail turns 9 degrees a frame.
for i in $(seq 0 39); do
  dots=$(awk -v i="$i" 'BEGIN {
    pi = atan2(0, -1); head = i * 9
    for (k = 0; k < 12; k++) {
      ang = k * 30; d = (head - ang + 720) % 360; a = (d < 120) ? 1 - d / 150 : 0.25
      x = 19.5 + 13 * cos(ang * pi / 180); y = 31 + 13 * sin(ang * pi / 180)
      printf "-fill \"rgba(0,186,173,%.2f)\" -draw \"circle %.1f,%.1f %.1f,%.1f\" ", a, x, y, x + 2.6, y
    }
  }')
  eval convert -size 39x62 xc:none "$dots" "camera_connect_imgs/zp_jizai_$(printf %05d "$i").png"
done

# Not supported: a grey disc with a white bar across, 60 x 60.
convert -size 60x60 xc:none -fill 'rgba(210,210,210,0.85)' -draw "circle 30,30 30,2" \
  -fill none -stroke 'rgb(60,60,60)' -strokewidth 5 -draw "line 17,43 43,17" \
  -fill 'rgb(60,60,60)' -stroke none -draw "roundrectangle 18,22 36,38 3,3" -draw "polygon 36,27 44,22 44,38 36,33" \
  mainvideo_fail_notsupport.png

# Warning flag, 18 x 16: an orange-red triangle with an exclamation mark.
convert -size 18x16 xc:none -fill 'rgb(248,120,80)' -draw "polygon 9,0 17.5,15.5 0.5,15.5" \
  -fill white -draw "rectangle 8,5 9.6,10.5" -draw "rectangle 8,12 9.6,13.6" \
  mainlogin_errorshow_flag.png

# Refresh button, two 80 x 80 halves: normal (light) and hover/pressed (teal).
refresh() {  # out colour
  convert -size 80x80 xc:none -fill 'rgba(0,0,0,0.35)' -draw "circle 40,40 40,2" \
    -fill none -stroke "$2" -strokewidth 5 -draw "ellipse 40,40 22,22 -60,230" \
    -fill "$2" -stroke none -draw "polygon 63,18 64,38 46,30" "$1"
}
refresh /tmp/omd_r1.png "$LIGHT"
refresh /tmp/omd_r2.png "$TEAL"
convert /tmp/omd_r1.png /tmp/omd_r2.png +append +repage camera_connectfail_btnrefresh.png
rm -f /tmp/omd_r1.png /tmp/omd_r2.png

# 4G camera warning, 450 x 360: a phone with a "4G" badge and a crossed-out screen.
convert -size 450x360 xc:none \
  -fill none -stroke "$LIGHT" -strokewidth 10 -draw "roundrectangle 60,70 300,250 14,14" \
  -draw "line 140,300 220,300" -draw "line 180,250 180,300" \
  -stroke 'rgb(235,80,70)' -strokewidth 12 -draw "line 90,95 270,225" \
  -stroke none -fill "$GOLD" -draw "roundrectangle 290,40 420,150 18,18" \
  -fill white -font "$FONT" -pointsize 64 -annotate +306+122 '4G' \
  4g_camera_play_warning.png

# SD-card seek arrows, 36 x 10: thirds bright (left), normal (middle), disabled (right).
arrows() {  # out direction(-1 left, 1 right)
  local out=$1 dir=$2 parts=() i=0
  for col in white "$LIGHT" "$DIM"; do
    if [ "$dir" = -1 ]; then pts="2,5 7,1 7,9  6,5 11,1 11,9"; else pts="10,5 5,1 5,9  6,5 1,1 1,9"; fi
    set -- $pts
    convert -size 12x10 xc:none -fill "$col" -draw "polygon $1 $2 $3" -draw "polygon $4 $5 $6" /tmp/omd_a$i.png
    parts+=(/tmp/omd_a$i.png); i=$((i + 1))
  done
  convert "${parts[@]}" +append +repage "$out"
  rm -f "${parts[@]}"
}
arrows Camera_btn_SDCard_Pre.png -1
arrows Camera_btn_SDCard_Next.png 1

# SD-card bar buttons: three states side by side, normal (light), hover and pressed (white),
# disabled (dim).
sprite3() {  # out width height draw-function
  local out=$1 w=$2 h=$3 fn=$4 parts=() i=0
  for col in "$LIGHT" white "$DIM"; do
    "$fn" "$w" "$h" "$col" /tmp/omd_s$i.png
    parts+=(/tmp/omd_s$i.png); i=$((i + 1))
  done
  convert "${parts[@]}" +append +repage "$out"
  rm -f "${parts[@]}"
}
# Play and pause, 26 x 26: a ring with a triangle or two bars.
play_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.6 -draw "circle 13,13 13,1.5" \
  -stroke none -fill "$3" -draw "polygon 10,7.5 19,13 10,18.5" "$4"; }
pause_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.6 -draw "circle 13,13 13,1.5" \
  -stroke none -fill "$3" -draw "rectangle 9,8 11.5,18" -draw "rectangle 14.5,8 17,18" "$4"; }
# Zoom in and out, 14 x 14: a magnifier with a plus or a minus.
zoom_in_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.4 -draw "circle 6,6 6,1.5" \
  -strokewidth 2 -draw "line 9.5,9.5 13,13" -strokewidth 1.2 -draw "line 3.5,6 8.5,6" -draw "line 6,3.5 6,8.5" "$4"; }
zoom_out_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.4 -draw "circle 6,6 6,1.5" \
  -strokewidth 2 -draw "line 9.5,9.5 13,13" -strokewidth 1.2 -draw "line 3.5,6 8.5,6" "$4"; }
sprite3 video_play.png 26 26 play_icon
sprite3 video_pause.png 26 26 pause_icon
sprite3 Camera_btn_SDCard_TimeSolt_Large.png 14 14 zoom_in_icon
sprite3 Camera_btn_SDCard_TimeSolt_Small.png 14 14 zoom_out_icon

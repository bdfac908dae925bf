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

# Group top-bar buttons, three 26 x 26 states side by side: normal (light), hover and pressed
# (teal), disabled (dim). Full screen: four corner brackets; restore: brackets turned inwards;
# close: a cross.
strip26() {  # out drawing
  local out=$1 draw=$2 parts=() i=0
  for col in "$LIGHT" "$TEAL" "$DIM"; do
    eval convert -size 26x26 xc:none -fill none -stroke "\"$col\"" -strokewidth 2 "$draw" /tmp/omd_b$i.png
    parts+=(/tmp/omd_b$i.png); i=$((i + 1))
  done
  convert "${parts[@]}" +append +repage "$out"
  rm -f "${parts[@]}"
}
mkdir -p MultiVideoShow
strip26 MultiVideoShow/MultiVideoShow_Group_ShowFullScreen.png \
  '-draw "polyline 5,11 5,5 11,5" -draw "polyline 15,5 21,5 21,11" -draw "polyline 21,15 21,21 15,21" -draw "polyline 11,21 5,21 5,15"'
strip26 MultiVideoShow/MultiVideoShow_GroupShoNormal.png \
  '-draw "polyline 5,10 10,10 10,5" -draw "polyline 16,5 16,10 21,10" -draw "polyline 21,16 16,16 16,21" -draw "polyline 10,21 10,16 5,16"'

# Welcome picture, 240 x 180: a grey camera on a stand.
convert -size 240x180 xc:none -fill 'rgb(220,220,220)' -draw "roundrectangle 40,40 170,110 16,16" \
  -draw "polygon 170,60 205,45 205,105 170,90" -draw "rectangle 100,110 110,140" \
  -draw "roundrectangle 70,140 140,150 4,4" -fill white -draw "circle 80,75 80,58" \
  -fill 'rgb(190,190,190)' -draw "circle 80,75 80,66" \
  videoshow_nodevice.png
# ---- the pan-tilt pad ----
# Pad background, 150 x 150: a dark translucent disc with a thin ring and a centre knob.
convert -size 150x150 xc:none -fill 'rgba(20,18,15,0.72)' -draw "circle 75,75 75,1" \
  -fill none -stroke 'rgba(210,210,210,0.35)' -strokewidth 2 -draw "circle 75,75 75,4" \
  -stroke none -fill 'rgba(210,210,210,0.55)' -draw "circle 75,75 75,63" \
  -fill 'rgba(20,18,15,0.9)' -draw "circle 75,75 75,67" \
  Camera_PTZDirection_MainBK.png
# Arrows, 44 x 88: the top half normal (light chevron), the bottom half hover/pressed (teal
# disc with a white chevron). Drawn pointing up, then rotated.
arrow_half() {  # out disc-colour chevron-colour
  convert -size 44x44 xc:none -fill "$2" -draw "circle 22,22 22,3" \
    -fill "$3" -draw "polygon 22,12 34,26 28,26 22,19 16,26 10,26" "$1"
}
arrow_half /tmp/omd_p1.png none "$LIGHT"
arrow_half /tmp/omd_p2.png "$TEAL" white
for dir in Up:0 Right:90 Down:180 Left:270; do
  name=${dir%%:*}; deg=${dir##*:}
  convert /tmp/omd_p1.png -rotate "$deg" /tmp/omd_p1r.png
  convert /tmp/omd_p2.png -rotate "$deg" /tmp/omd_p2r.png
  convert /tmp/omd_p1r.png /tmp/omd_p2r.png -append +repage "Camera_PTZDirection_$name.png"
done
rm -f /tmp/omd_p1.png /tmp/omd_p2.png /tmp/omd_p1r.png /tmp/omd_p2r.png

# ---- the single-camera page's buttons ----
# Sprites: normal (left), hover/pressed (middle), disabled (right) and, for the checkable
# ones, checked (fourth part). glyph draws one picture of the given size in one colour.
glyph() {  # out size colour kind
  local o=$1 s=$2 c=$3 k=$4
  local base=(convert -size "${s}x${s}" xc:none)
  case "$k" in
    cloud) "${base[@]}" -fill "$c" -draw "circle 9,14 9,9" -draw "circle 16,11 16,5" -draw "circle 20,15 20,11" \
             -draw "roundrectangle 5,14 23,19 3,3" -fill 'rgb(63,55,46)' -draw "polygon 13,11 13,17 10,14" \
             -draw "rectangle 13,13 17,15" "$o" ;;
    sdcard) "${base[@]}" -fill "$c" -draw "polygon 7,3 17,3 21,7 21,23 5,23 5,5" \
             -fill 'rgb(63,55,46)' -draw "rectangle 9,5 10,9" -draw "rectangle 12,5 13,9" -draw "rectangle 15,5 16,9" "$o" ;;
    close) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "circle 13,13 13,2" \
             -draw "line 9,9 17,17" -draw "line 17,9 9,17" "$o" ;;
    backlive) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "circle 13,13 13,2" \
             -draw "line 8,13 18,13" -fill "$c" -stroke none -draw "polygon 7,13 12,8 12,18" "$o" ;;
    pause) "${base[@]}" -fill "$c" -draw "roundrectangle 7,5 11,21 1,1" -draw "roundrectangle 15,5 19,21 1,1" "$o" ;;
    play) "${base[@]}" -fill "$c" -draw "polygon 8,4 22,13 8,22" "$o" ;;
    record) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "roundrectangle 3,7 19,21 2,2" \
             -fill "$c" -stroke none -draw "polygon 19,12 26,8 26,20 19,16" "$o" ;;
    snap) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "roundrectangle 3,8 25,23 3,3" \
             -draw "circle 14,15 14,10" -fill "$c" -stroke none -draw "rectangle 9,5 17,8" "$o" ;;
    talk) "${base[@]}" -fill "$c" -draw "roundrectangle 10,3 18,17 4,4" -fill none -stroke "$c" -strokewidth 2 \
             -draw "arc 6,8 22,21 0,180" -draw "line 14,21 14,25" "$o" ;;
    ptz) "${base[@]}" -fill "$c" -draw "polygon 14,2 19,8 9,8" -draw "polygon 14,26 19,20 9,20" \
             -draw "polygon 2,14 8,9 8,19" -draw "polygon 26,14 20,9 20,19" -draw "circle 14,14 14,11" "$o" ;;
    unmute) "${base[@]}" -fill "$c" -draw "polygon 2,7 6,7 11,3 11,17 6,13 2,13" -fill none -stroke "$c" \
             -strokewidth 1.5 -draw "arc 9,6 15,14 -60,60" -draw "arc 9,3 19,17 -60,60" "$o" ;;
    mute) "${base[@]}" -fill "$c" -draw "polygon 2,7 6,7 11,3 11,17 6,13 2,13" -fill none -stroke "$c" \
             -strokewidth 1.5 -draw "line 13,7 18,13" -draw "line 18,7 13,13" "$o" ;;
    full) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "polyline 2,7 2,2 7,2" \
             -draw "polyline 13,2 18,2 18,7" -draw "polyline 18,13 18,18 13,18" -draw "polyline 7,18 2,18 2,13" "$o" ;;
    restore) "${base[@]}" -fill none -stroke "$c" -strokewidth 2 -draw "polyline 2,7 7,7 7,2" \
             -draw "polyline 13,2 13,7 18,7" -draw "polyline 18,13 13,13 13,18" -draw "polyline 7,18 7,13 2,13" "$o" ;;
  esac
}
sprite() {  # out size kind parts(3|4)
  local parts=()
  glyph /tmp/omd_s0.png "$2" "$LIGHT" "$3"; parts+=(/tmp/omd_s0.png)
  glyph /tmp/omd_s1.png "$2" "$TEAL" "$3"; parts+=(/tmp/omd_s1.png)
  glyph /tmp/omd_s2.png "$2" "$DIM" "$3"; parts+=(/tmp/omd_s2.png)
  if [ "$4" = 4 ]; then
    glyph /tmp/omd_s3.png "$2" 'rgb(253,128,33)' "$3"; parts+=(/tmp/omd_s3.png)
  fi
  convert "${parts[@]}" +append +repage "$1"
  rm -f "${parts[@]}"
}
mkdir -p LocalRecord CloudStorageBuy
sprite Camera_btn_CloudStorage.png 26 cloud 3
sprite Camera_btn_SDCard.png 26 sdcard 3
sprite camerashow_closevideo.png 26 close 3
sprite video_pause.png 26 pause 3
sprite video_play.png 26 play 3
sprite LocalRecord/Camera_btn_localrecord_recordvideo.png 28 record 4
sprite LocalRecord/Camera_btn_localrecord_snapimage.png 28 snap 3
sprite LocalRecord/Camera_btn_localrecord_duijiang.png 28 talk 3
sprite Camera_btn_PTZDirection.png 28 ptz 4
sprite video_unmute.png 20 unmute 3
sprite video_mute.png 20 mute 3
sprite video_restore.png 20 restore 3
sprite video_fullscree.png 20 full 3
glyph CloudStorageBuy/cloudstoragebuy_cloudstoragetolive_normal.png 26 "$LIGHT" backlive
glyph CloudStorageBuy/cloudstoragebuy_cloudstoragetolive_hover.png 26 "$TEAL" backlive
# The dimming mask drawn over a captured frame behind the state overlay.
convert -size 87x65 gradient:'rgba(0,0,0,0.35)'-'rgba(0,0,0,0.65)' videodefault_mask.png

# SD-card bar zoom buttons, 14 x 14, three states side by side: normal (light), hover and
# pressed (white), disabled (dim). A magnifier with a plus or a minus.
sprite3() {  # out width height draw-function
  local out=$1 w=$2 h=$3 fn=$4 parts=() i=0
  for col in "$LIGHT" white "$DIM"; do
    "$fn" "$w" "$h" "$col" /tmp/omd_s$i.png
    parts+=(/tmp/omd_s$i.png); i=$((i + 1))
  done
  convert "${parts[@]}" +append +repage "$out"
  rm -f "${parts[@]}"
}
zoom_in_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.4 -draw "circle 6,6 6,1.5" \
  -strokewidth 2 -draw "line 9.5,9.5 13,13" -strokewidth 1.2 -draw "line 3.5,6 8.5,6" -draw "line 6,3.5 6,8.5" "$4"; }
zoom_out_icon() { convert -size "$1x$2" xc:none -fill none -stroke "$3" -strokewidth 1.4 -draw "circle 6,6 6,1.5" \
  -strokewidth 2 -draw "line 9.5,9.5 13,13" -strokewidth 1.2 -draw "line 3.5,6 8.5,6" "$4"; }
sprite3 Camera_btn_SDCard_TimeSolt_Large.png 14 14 zoom_in_icon
sprite3 Camera_btn_SDCard_TimeSolt_Small.png 14 14 zoom_out_icon

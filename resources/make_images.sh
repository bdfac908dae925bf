#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick. The results are committed; run this again
# only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources"

TEAL='rgb(0,186,173)'
GREY='rgb(140,140,140)'
LIGHT='rgb(205,205,205)'
WHITE='white'

canvas() { convert -size "$1" xc:none "$2"; }

# One 28 x 28 glyph in a given colour on an optional round background.
glyph28() {  # out colour background kind
  local out=$1 col=$2 bg=$3 kind=$4
  local draw=()
  case $kind in
    camera)   draw=(-fill none -stroke "$col" -strokewidth 2 -draw "roundrectangle 6,8 22,20 3,3" -fill "$col" -stroke none -draw "circle 14,14 14,11") ;;
    alert)    draw=(-fill none -stroke "$col" -strokewidth 2 -draw "path 'M 9,19 L 9,13 Q 9,7 14,7 Q 19,7 19,13 L 19,19 Z'" -draw "line 7,19 21,19" -fill "$col" -stroke none -draw "circle 14,22 14,21") ;;
    info)     draw=(-fill none -stroke "$col" -strokewidth 2 -draw "circle 14,14 14,6" -fill "$col" -stroke none -draw "rectangle 13,12 15,19" -draw "rectangle 13,9 15,10") ;;
    cloud)    draw=(-fill none -stroke "$col" -strokewidth 2 -draw "path 'M 9,19 L 20,19 Q 24,19 24,15 Q 24,11 20,11 Q 19,7 14,7 Q 9,7 9,12 Q 5,12 5,15.5 Q 5,19 9,19 Z'") ;;
    download) draw=(-fill none -stroke "$col" -strokewidth 2 -draw "line 14,6 14,17" -draw "polyline 9,13 14,18 19,13" -draw "line 7,21 21,21") ;;
    feedback) draw=(-fill none -stroke "$col" -strokewidth 2 -draw "path 'M 6,8 L 22,8 L 22,18 L 12,18 L 8,22 L 8,18 L 6,18 Z'") ;;
    shop)     draw=(-fill none -stroke "$col" -strokewidth 2 -draw "path 'M 7,11 L 21,11 L 20,22 L 8,22 Z'" -draw "path 'M 11,11 L 11,9 Q 11,6 14,6 Q 17,6 17,9 L 17,11'") ;;
    settings) draw=(-fill none -stroke "$col" -strokewidth 2 -draw "circle 14,14 14,11" -strokewidth 3 -draw "line 14,5 14,8" -draw "line 14,20 14,23" -draw "line 5,14 8,14" -draw "line 20,14 23,14" -draw "line 8,8 10,10" -draw "line 18,18 20,20" -draw "line 8,20 10,18" -draw "line 18,10 20,8") ;;
  esac
  if [ "$bg" = none ]; then
    convert -size 28x28 xc:none "${draw[@]}" "$out"
  else
    convert -size 28x28 xc:none -fill "$bg" -draw "circle 14,14 14,0" "${draw[@]}" "$out"
  fi
}

sprite() {  # out parts...
  local out=$1; shift
  convert "$@" +append "$out"
  rm -f "$@"
}

# Tab buttons: normal, hover, checked, disabled.
for k in devicelist:camera alertmsglist:alert deviceset:info; do
  name=${k%%:*}; kind=${k##*:}
  glyph28 /tmp/g1.png "$GREY" none "$kind"
  glyph28 /tmp/g2.png "$TEAL" none "$kind"
  glyph28 /tmp/g3.png "$WHITE" "$TEAL" "$kind"
  glyph28 /tmp/g4.png "$LIGHT" none "$kind"
  sprite "mainframe_button_${name}_img.png" /tmp/g1.png /tmp/g2.png /tmp/g3.png /tmp/g4.png
done

# Plain buttons: normal, hover and pressed, disabled.
for k in cloudstoragedownload:download feedback_img:feedback shop_img:shop set_img:settings; do
  name=${k%%:*}; kind=${k##*:}
  glyph28 /tmp/g1.png "$GREY" none "$kind"
  glyph28 /tmp/g2.png "$TEAL" none "$kind"
  glyph28 /tmp/g3.png "$LIGHT" none "$kind"
  sprite "mainframe_button_${name}.png" /tmp/g1.png /tmp/g2.png /tmp/g3.png
done
# the download button with its "new" badge
for i in 1 2 3; do
  col=$GREY; [ $i = 2 ] && col=$TEAL; [ $i = 3 ] && col=$LIGHT
  glyph28 /tmp/g$i.png "$col" none download
  convert /tmp/g$i.png -fill 'rgb(235,64,52)' -draw "circle 23,5 23,2" /tmp/g$i.png
done
sprite mainframe_button_cloudstoragedownload_new.png /tmp/g1.png /tmp/g2.png /tmp/g3.png

# Cloud-storage tab: three separate pictures.
glyph28 CloudStorageBuy/cloudstoragebuy_mainframbtn_normal.png "$GREY" none cloud
glyph28 CloudStorageBuy/cloudstoragebuy_mainframbtn_hover.png "$TEAL" none cloud
glyph28 CloudStorageBuy/cloudstoragebuy_mainframbtn_pressed.png "$WHITE" "$TEAL" cloud

# Title-bar buttons, 18 x 18 halves: white glyph, then the same on a light disc.
title_button() {  # out draw...
  local out=$1; shift
  convert -size 18x18 xc:none -fill none -stroke white -strokewidth 1.6 "$@" /tmp/t1.png
  convert -size 18x18 xc:none -fill 'rgba(255,255,255,0.28)' -draw "roundrectangle 0,0 17,17 3,3" \
          -fill none -stroke white -strokewidth 1.6 "$@" /tmp/t2.png
  sprite "$out" /tmp/t1.png /tmp/t2.png
}
title_button maintitle_min.png -draw "line 4,9 14,9"
title_button maintitle_max.png -draw "rectangle 4,4 14,14"
title_button maintitle_restore.png -draw "rectangle 4,6 12,14" -draw "polyline 6,6 6,4 14,4 14,12 12,12"
title_button maintitle_close.png -draw "line 4,4 14,14" -draw "line 14,4 4,14"

# Close button of popups: grey cross, darker on hover.
convert -size 18x18 xc:none -fill none -stroke 'rgb(150,150,150)' -strokewidth 1.6 -draw "line 4,4 14,14" -draw "line 14,4 4,14" /tmp/c1.png
convert -size 18x18 xc:none -fill none -stroke 'rgb(60,60,60)' -strokewidth 1.6 -draw "line 4,4 14,14" -draw "line 14,4 4,14" /tmp/c2.png
sprite popwnd_btn_close.png /tmp/c1.png /tmp/c2.png

# Check box indicator: unchecked, checked.
convert -size 12x12 xc:white -fill none -stroke 'rgb(181,181,181)' -draw "rectangle 0,0 11,11" /tmp/k1.png
convert -size 12x12 xc:'rgb(48,198,126)' -fill none -stroke white -strokewidth 1.5 -draw "polyline 2.5,6 5,8.5 9.5,3.5" /tmp/k2.png
sprite checkbox_common.png /tmp/k1.png /tmp/k2.png

# Logo: a small white camera.
convert -size 28x24 xc:none -fill white -draw "roundrectangle 1,5 20,20 3,3" -draw "polygon 20,10 27,6 27,19 20,15" \
        -fill "$TEAL" -draw "circle 10.5,12.5 10.5,8.5" -fill white -draw "circle 10.5,12.5 10.5,10.5" maintitle_logo.png

# Program icon.
for s in 16 32 48 256; do
  r=$((s/2))
  convert -size ${s}x${s} xc:none -fill "$TEAL" -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $((s/5)),$((s/5))" \
          -fill white -draw "circle $r,$r $r,$((s/5))" -fill "$TEAL" -draw "circle $r,$r $r,$((s*7/20))" /tmp/ico$s.png
done
convert /tmp/ico16.png /tmp/ico32.png /tmp/ico48.png /tmp/ico256.png vqlogo.ico
# the same sizes as plain pictures: read without the image-format plug-ins an icon file needs
for s in 16 32 48 256; do cp /tmp/ico$s.png vqlogo_$s.png; done
rm -f /tmp/ico*.png

# Window background: the frame line around a white body.
convert -size 80x100 xc:white -fill none -stroke 'rgb(0,160,149)' -draw "rectangle 0,0 79,99" main_bk.png

# Login page background: white with a soft band at the foot.
convert -size 400x300 gradient:'white-rgb(226,246,244)' login_bk.png

# Scroll bar handle.
convert -size 6x40 xc:none -fill 'rgb(200,200,200)' -draw "roundrectangle 0,0 5,39 3,3" main_ScrollBarVer.png

# Round mask for user photos: opaque outside the circle, clear inside (the photo shows where the
# mask is clear).
convert -size 120x120 xc:white \( -size 120x120 xc:white -fill black -draw "circle 59.5,59.5 59.5,0" \) \
  -alpha off -compose CopyOpacity -composite PNG32:round_mask.png

# Loading dots: strong, middle, faint.
convert -size 8x8 xc:none -fill "$TEAL" -draw "circle 3.5,3.5 3.5,0" loadingstate_dot_imgs/1.png
convert -size 8x8 xc:none -fill 'rgb(102,214,206)' -draw "circle 3.5,3.5 3.5,0" loadingstate_dot_imgs/2.png
convert -size 8x8 xc:none -fill 'rgb(196,238,235)' -draw "circle 3.5,3.5 3.5,0" loadingstate_dot_imgs/3.png

# strip time stamps so that a re-run gives the same bytes
for f in $(find . -name '*.png'); do mogrify -strip "$f"; done

#!/usr/bin/env bash
# Draws the grid cell's pictures with ImageMagick. The results are committed; run this again
# only after changing a picture here. Button sprites hold their states side by side.
set -euo pipefail
cd "$(dirname "$0")/Resources"
export MAGICK_DEPTH=8

NORMAL='rgb(225,225,225)'
HOVER='rgb(0,186,173)'
DISABLED='rgb(110,110,110)'

# strip <out> <size> <draw for one state, with COLOR and offset X>...
strip() {
  local out=$1 size=$2 shape=$3
  local args=()
  local i=0
  for color in "$NORMAL" "$HOVER" "$DISABLED"; do
    local x=$((i * size))
    args+=(-fill "$color" -stroke none -draw "translate $x,0 $shape")
    i=$((i + 1))
  done
  convert -size "$((size * 3))x$size" xc:none "${args[@]}" "$out"
}

# Pan-tilt switch: four 28 x 28 states: checked, hover/pressed, normal, disabled.
ptz() {
  echo "-fill $1 -draw \"translate $2,0 polygon 14,3 18,8 10,8 polygon 14,25 18,20 10,20 polygon 3,14 8,10 8,18 polygon 25,14 20,10 20,18 circle 14,14 14,11\""
}
eval convert -size 112x28 xc:none -fill "'rgb(253,128,33)'" -draw "'roundrectangle 0,0 27,27 4,4'" \
  "$(ptz "'rgb(255,255,255)'" 0)" "$(ptz "'$HOVER'" 28)" "$(ptz "'$NORMAL'" 56)" "$(ptz "'$DISABLED'" 84)" \
  LocalRecord/Camera_btn_PTZDirection.png

# Help tab, 80 x 20: upper half points down (unfold), lower half points up (fold).
convert -size 80x20 xc:none -fill 'rgba(63,55,46,0.9)' -draw "roundrectangle 0,-6 79,9 5,5" \
  -draw "roundrectangle 0,10 79,25 5,5" -fill "$NORMAL" -draw "polygon 34,2 46,2 40,8" \
  -draw "polygon 34,18 46,18 40,12" MultiVideoShow/MultiVideoShow_Group_TopHelpBtn_bk.png

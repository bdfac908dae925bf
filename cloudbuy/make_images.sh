#!/usr/bin/env bash
# Draws the purchase pages' pictures with ImageMagick. The results are committed; run this
# again only after changing a picture here.
set -euo pipefail
cd "$(dirname "$0")/Resources/CloudStorageBuy"
GREY='rgb(190,190,190)'
ORANGE='rgb(251,146,55)'
export MAGICK_DEPTH=8

# Paging buttons of the scrolling strip, 26 x 26: a round button with a chevron.
arrow() {  # out colour points
  convert -size 26x26 xc:none -fill none -stroke "$2" -strokewidth 1.5 -draw "circle 13,13 13,1" \
    -strokewidth 2.5 -draw "polyline $3" "$1"
}
arrow cloudstoragebuy_product_leftright_leftnormal.png "$GREY" "15,7 9,13 15,19"
arrow cloudstoragebuy_product_leftright_lefthover.png "$ORANGE" "15,7 9,13 15,19"
arrow cloudstoragebuy_product_leftright_rightnormal.png "$GREY" "11,7 17,13 11,19"
arrow cloudstoragebuy_product_leftright_righthover.png "$ORANGE" "11,7 17,13 11,19"

# Page dots of the banner, 8 x 8.
convert -size 8x8 xc:none -fill 'rgba(255,255,255,0.6)' -draw "circle 3.5,3.5 3.5,0.5" \
  cloudstoragebuy_banner_round_unchecked.png
convert -size 8x8 xc:none -fill "$ORANGE" -draw "circle 3.5,3.5 3.5,0.5" cloudstoragebuy_banner_round_checked.png

# Storage-days tiles: five colour pairs (top 174 x 66, bottom 174 x 34) repeating along the strip.
tops=('rgb(255,150,60)' 'rgb(70,170,240)' 'rgb(120,200,90)' 'rgb(170,120,230)' 'rgb(240,100,120)')
bottoms=('rgb(255,240,226)' 'rgb(228,242,253)' 'rgb(234,246,228)' 'rgb(241,233,251)' 'rgb(253,230,234)')
for i in 0 1 2 3 4; do
  convert -size 174x66 xc:"${tops[$i]}" "cloudstoragebuy_productsubtype_top_$i.png"
  convert -size 174x34 xc:"${bottoms[$i]}" "cloudstoragebuy_productsubtype_bottom_$i.png"
done
# Tile borders (border-image, 5 px edges): selected orange, hover light orange.
convert -size 20x20 xc:none -fill none -stroke "$ORANGE" -strokewidth 4 -draw "rectangle 2,2 17,17" \
  cloudstoragebuy_productsubtype_border_selected.png
convert -size 20x20 xc:none -fill none -stroke 'rgb(254,211,165)' -strokewidth 4 -draw "rectangle 2,2 17,17" \
  cloudstoragebuy_productsubtype_border_hover.png
# Duration tiles: a warm gradient, the lower band light.
convert -size 174x98 gradient:'rgb(255,176,84)-rgb(255,132,40)' \
  \( -size 174x28 xc:'rgb(255,244,232)' \) -gravity south -composite cloudstoragebuy_productservicetime_bk.png
# Service badges of the camera tiles: expires soon (orange) and expired (grey), 44 x 18.
badge() {  # out colour
  convert -size 44x18 xc:none -fill "$2" -draw "roundrectangle 0,0 43,17 4,4" \
    -fill white -draw "rectangle 8,8 35,10" "$1"
}
badge cloudstoragelist_item_willexpire.png "$ORANGE"
badge cloudstoragelist_item_expire.png "$GREY"

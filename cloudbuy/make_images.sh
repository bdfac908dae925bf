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
# Service badges of the camera tiles (here and in the cloud camera list), 22 x 22, in a tile's top
# right corner: a clock on orange (the service ends within ten days) and an exclamation mark on
# red (the service has ended).
convert -size 22x22 xc:none -fill "$ORANGE" -draw "circle 11,11 11,1" -fill none -stroke white \
  -strokewidth 1.6 -draw "circle 11,11 11,5" -draw "polyline 11,7.5 11,11 13.5,12.5" \
  cloudstoragelist_item_willexpire.png
convert -size 22x22 xc:none -fill 'rgb(220,70,60)' -draw "circle 11,11 11,1" -fill white \
  -draw "roundrectangle 9.8,5 12.2,13 1,1" -draw "circle 11,16 11,14.7" cloudstoragelist_item_expire.png
# Coupon cards, 270 x 90: an orange (grey when disabled) value part on the left, a white
# description part with a thin border; the checked card has an orange border and tick.
coupon() {  # out left-colour border-colour
  convert -size 270x90 xc:none -fill white -stroke "$3" -strokewidth 1 -draw "roundrectangle 0.5,0.5 269.5,89.5 6,6" \
    -fill "$2" -stroke none -draw "roundrectangle 0,0 92,90 6,6" -draw "rectangle 86,0 92,90" "$1"
}
coupon cloudstoragebuy_coupon_bk_normal.png "$ORANGE" 'rgb(230,230,230)'
coupon cloudstoragebuy_coupon_bk_disable.png "$GREY" 'rgb(230,230,230)'
coupon cloudstoragebuy_coupon_bk_checked.png "$ORANGE" "$ORANGE"
convert cloudstoragebuy_coupon_bk_checked.png -fill "$ORANGE" -stroke none -draw "polygon 246,90 270,66 270,90" \
  -stroke white -strokewidth 2 -fill none -draw "polyline 256,82 260,86 266,78" cloudstoragebuy_coupon_bk_checked.png
# Open and closed arrows of the coupon row, 12 x 12.
convert -size 12x12 xc:none -stroke "$GREY" -strokewidth 1.5 -fill none -draw "polyline 2,4 6,8 10,4" \
  cloudstoragebuy_coupon_showcoupon.png
convert -size 12x12 xc:none -stroke "$GREY" -strokewidth 1.5 -fill none -draw "polyline 2,8 6,4 10,8" \
  cloudstoragebuy_coupon_hidecoupon.png
# Card of the purchase success page, 464 x 376: a green tick in a circle above a light card.
convert -size 464x376 xc:none -fill 'rgb(248,247,247)' -draw "roundrectangle 0,0 463,375 8,8" \
  -fill '#30C67E' -draw "circle 232,48 232,16" -stroke white -strokewidth 5 -fill none \
  -draw "polyline 216,48 228,60 250,36" cloudstoragebuy_buysuccess_bk.png
# Picture of the redemption popup, 270 x 110: a ticket with a green tick.
convert -size 270x110 xc:none -fill 'rgb(236,249,242)' -stroke '#30C67E' -strokewidth 2 \
  -draw "roundrectangle 40,15 230,95 8,8" -stroke none -fill '#30C67E' -draw "circle 135,55 135,30" \
  -stroke white -strokewidth 4 -fill none -draw "polyline 123,55 132,64 148,46" \
  cloudstoragebuy_chargeconvert_successbk.png

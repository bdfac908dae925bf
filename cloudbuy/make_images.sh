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

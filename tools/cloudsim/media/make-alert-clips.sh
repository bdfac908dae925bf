#!/usr/bin/env bash
# Makes the alert clips that cloudsim serves (enciphered) for its alerts: short MP4 files of
# H.264 (a moving test picture) and AAC (a sine tone), encoded with the ffmpeg command-line tool.
#   alertclip.mp4        3 s, the clip of every alert unless its "media" says otherwise
#   alertclip-short.mp4  0.6 s, "media": "short"
# ("media": "broken" is an MP4 header over bytes that are no media, made by cloudsim itself.)
#
#   make-alert-clips.sh [OUTDIR]   (default: this script's folder)
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)}
clip() {
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=320x180:rate=15" -f lavfi -i "sine=frequency=$2:sample_rate=16000" \
    -t "$3" -c:v libx264 -preset veryslow -crf 32 -profile:v main -bf 0 -g 15 -pix_fmt yuv420p \
    -c:a aac -b:a 24k -ac 1 -movflags +faststart -map_metadata -1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "$out/$1"
}
clip alertclip.mp4 660 3
clip alertclip-short.mp4 440 0.6

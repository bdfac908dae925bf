#!/usr/bin/env bash
# Makes the HLS media that cloudsim serves with --hls-dir: MPEG-TS segments of
# 720p H.264 (a moving test picture with a running counter) and AAC (a sine
# tone), encoded here with the ffmpeg command-line tool, and their playlists.
#
#   make-hls-fixtures.sh OUTDIR [SECONDS [BITRATE]]
#
# SECONDS (default 6) is the length of one clip; segments last 2 s. BITRATE (as ffmpeg's -b:v,
# e.g. 400k) caps the video's rate, for media that stand for long recordings (the demo);
# without it the encoder's default quality applies.
# OUTDIR receives (every playlist is "index.m3u8", VOD, with an end tag):
#   main/            one clip, seg0.ts ...: a plain playlist
#   restart/         two clips one after the other (a0.ts ..., b0.ts ...) with an
#                    EXT-X-DISCONTINUITY between them: the timestamps of b0.ts
#                    start again where those of a0.ts started
#   stall-body/      main's first segment, then its second through the
#                    /hls-stall/body/ route (the body stops half-way)
#   stall-head/      main's first segment, then its second through the
#                    /hls-stall/head/ route (no answer at all)
#   missing-segment/ main's first segment, then one that answers 404
#   missing-middle/  main's first segment, one that answers 404, then main's third
#   file-segment/    main's first segment, then main's second as a file: URL
#                    (a client must refuse to open it)
# Each folder also holds "duration.txt": the sum of its playlist's EXTINF values.
set -euo pipefail
out=${1:?usage: make-hls-fixtures.sh OUTDIR [SECONDS]}
seconds=${2:-6}
rate=(${3:+-b:v "$3" -maxrate "$3" -bufsize "$3"})
mkdir -p "$out"
out=$(cd "$out" && pwd)

# encode DIR PREFIX PATTERN TONE: one clip as 2-second segments DIR/PREFIX<n>.ts
# and its playlist DIR/PREFIX.m3u8.
encode() {
  local dir=$1 prefix=$2 pattern=$3 tone=$4
  mkdir -p "$dir"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "${pattern}=size=1280x720:rate=25" \
    -f lavfi -i "sine=frequency=${tone}:sample_rate=16000" \
    -t "$seconds" -threads 2 \
    -c:v libx264 -preset ultrafast "${rate[@]}" -profile:v main -bf 0 -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 32k -ac 1 \
    -f hls -hls_time 2 -hls_playlist_type vod \
    -hls_segment_filename "$dir/${prefix}%d.ts" "$dir/${prefix}.m3u8"
}

# segments PLAYLIST [URI-PREFIX]: the EXTINF and URI lines of a playlist.
segments() {
  grep -A1 '^#EXTINF' "$1" | grep -v '^--$' | sed -e "/^#/!s|^|${2:-}|"
}

# finish DIR: the header and end tag around DIR/body, and duration.txt.
finish() {
  local dir=$1
  {
    echo "#EXTM3U"
    echo "#EXT-X-VERSION:3"
    echo "#EXT-X-TARGETDURATION:3"
    echo "#EXT-X-MEDIA-SEQUENCE:0"
    echo "#EXT-X-PLAYLIST-TYPE:VOD"
    cat "$dir/body"
    echo "#EXT-X-ENDLIST"
  } > "$dir/index.m3u8.tmp"
  mv "$dir/index.m3u8.tmp" "$dir/index.m3u8"
  grep '^#EXTINF' "$dir/body" | sed -e 's/#EXTINF:\([0-9.]*\).*/\1/' |
    awk '{ s += $1 } END { printf "%.6f\n", s }' > "$dir/duration.txt"
  rm -f "$dir/body"
}

encode "$out/main" seg testsrc2 440
segments "$out/main/seg.m3u8" > "$out/main/body"
rm -f "$out/main/seg.m3u8"
finish "$out/main"

encode "$out/restart" a testsrc2 440
encode "$out/restart" b testsrc 880
{
  segments "$out/restart/a.m3u8"
  echo "#EXT-X-DISCONTINUITY"
  segments "$out/restart/b.m3u8"
} > "$out/restart/body"
rm -f "$out/restart/a.m3u8" "$out/restart/b.m3u8"
finish "$out/restart"

# first N LINES of main's segment list, then one more segment at URI
with_second() {
  local dir=$1 uri=$2
  mkdir -p "$dir"
  {
    segments "$out/main/index.m3u8" /hls/main/ | head -n 2
    segments "$out/main/index.m3u8" | sed -n 3p
    echo "$uri"
  } > "$dir/body"
  finish "$dir"
}
with_second "$out/stall-body" /hls-stall/body/main/seg1.ts
with_second "$out/stall-head" /hls-stall/head/main/seg1.ts
with_second "$out/missing-segment" /hls/main/no-such-segment.ts
with_second "$out/file-segment" "file://$out/main/seg1.ts"
mkdir -p "$out/missing-middle"
{
  segments "$out/main/index.m3u8" /hls/main/ | head -n 2
  segments "$out/main/index.m3u8" | sed -n 3p
  echo /hls/main/no-such-segment.ts
  segments "$out/main/index.m3u8" /hls/main/ | sed -n 5,6p
} > "$out/missing-middle/body"
finish "$out/missing-middle"

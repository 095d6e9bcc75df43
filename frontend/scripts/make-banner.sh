#!/usr/bin/env bash
# Draws the page's banner, public/static/images/ad_server.jpg (1200 x 200 JPEG), with
# ImageMagick and the Noto CJK fonts (Debian: imagemagick, fonts-noto-cjk). The picture is
# committed; run this again only to change it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/public/static/images/ad_server.jpg"
bold="$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')"
regular="$(fc-match -f '%{file}' 'Noto Sans CJK SC')"
# Debian's ImageMagick 6 is "convert"; a newer one is "magick".
im="$(command -v magick || echo /usr/bin/convert)"

"$im" -size 1200x200 gradient:'#1d4ed8-#0ea5e9' -rotate 270 -resize '1200x200!' \
  -fill 'rgba(255,255,255,0.10)' -draw 'circle 1080,40 1230,40' \
  -fill 'rgba(255,255,255,0.08)' -draw 'circle 960,220 1060,220' \
  -fill 'rgba(255,255,255,0.12)' -draw 'roundrectangle 60,34 76,166 8,8' \
  -font "$bold" -fill white -pointsize 44 -annotate +104+92 '服务器数据备份，交给 Velmorin' \
  -font "$regular" -fill 'rgba(255,255,255,0.88)' -pointsize 22 \
  -annotate +106+140 '断点续传 · 三种比较模式 · 定时执行 · 完成后自动关机' \
  -fill white -draw 'roundrectangle 930,74 1120,126 26,26' \
  -font "$bold" -fill '#1d4ed8' -pointsize 24 -annotate +968+109 '了解详情 →' \
  -strip -interlace Plane -quality 86 "$out"
echo "wrote $out"

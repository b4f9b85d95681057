#!/usr/bin/env bash
# Writes the five built-in pictures as PNG files under docs/pictures/, and a
# contact sheet of all five, from the generator in build/ (scripts/build
# --target picture_generator makes it).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/docs/pictures"
mkdir -p "$out"
"$root/build/tools/pictures/picture_generator" --png "$out"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
cd "$out"
look=(-font "$font" -pointsize 13 -fill '#dddddd' -background '#303030')
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
montage "${look[@]}" -label 'logo 512×256' logo.png -label 'titled logo 512×256' logo_titled.png \
  -tile 2x1 -geometry '+8+8' "$tmp/logos.png"
montage "${look[@]}" -label 'mirror ball 256×256' mirror_ball.png -label 'vignette 256×256' vignette.png \
  -label 'starburst 128×128' starburst.png -tile 3x1 -geometry '256x256>+8+8' "$tmp/small.png"
convert -background '#303030' -gravity center "$tmp/logos.png" "$tmp/small.png" -append contact_sheet.png
echo "wrote $out"

#!/usr/bin/env bash
# A contact sheet of a capture: one tile every few seconds of demo time, each
# labelled with its time, from a folder of frames that invite-capture wrote.
#   capture/contact_sheet.sh FRAMES_FOLDER FPS START_SECONDS OUTPUT.png [SECONDS_PER_TILE] [COLUMNS]
# e.g. build/invite-capture --png --fps 10 --output out/whole
#      capture/contact_sheet.sh out/whole 10 0 docs/capture/contact_sheet.png 2 6
set -euo pipefail
frames="$1"; fps="$2"; start="$3"; out="$4"; every="${5:-2}"; columns="${6:-6}"
command -v montage > /dev/null || { echo "contact_sheet: needs ImageMagick's montage" >&2; exit 1; }
args=()
n=0
while :; do
  f=$(printf '%s/frame_%06d.png' "$frames" "$n")
  [ -f "$f" ] || break
  # Frame n shows start + floor(n * 1000 / fps) ms.
  ms=$(( start * 1000 + n * 1000 / fps ))
  args+=(-label "$(printf '%d.%01d s' $((ms / 1000)) $(((ms % 1000) / 100)))" "$f")
  n=$(( n + every * fps ))
done
[ ${#args[@]} -gt 0 ] || { echo "contact_sheet: no frames in $frames" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
montage "${args[@]}" -tile "${columns}x" -geometry 256x128+4+4 -background '#202020' -fill '#e0e0e0' \
  -font DejaVu-Sans -pointsize 12 "$out"
echo "contact_sheet: $(( ${#args[@]} / 3 )) tiles in $out"

#!/usr/bin/env bash
# Makes every picture and sound of the game from the sources in tools/assets/.
#   pictures: gen_art.py writes SVG, rsvg-convert renders RGBA PNG
#   sounds:   sounds.sh synthesises with sox, lame encodes (gapless header on)
# Output goes to assets/GRAPHICS/; scratch files to build/assets_work/.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
OUT="$ROOT/assets/GRAPHICS"
WORK="$ROOT/build/assets_work"

for tool in python3 rsvg-convert sox lame; do
  command -v "$tool" >/dev/null || { echo "build.sh: $tool is missing (see tools/assets/README.md)" >&2; exit 1; }
done

rm -rf "$WORK"
mkdir -p "$WORK/svg" "$OUT"
python3 "$HERE/gen_art.py" "$WORK/svg"

# ImageMagick, only to keep fully opaque pictures (the board body) in RGBA:
# cairo writes those as plain RGB.
IM=""
for c in convert-im6.q16 magick /usr/bin/convert convert; do
  if command -v "$c" >/dev/null; then IM=$c; break; fi
done
is_rgba() { [ "$(od -An -tu1 -j25 -N1 "$1" | tr -d ' ')" = 6 ]; }

count=0
while IFS= read -r svg; do
  rel=${svg#"$WORK/svg/"}
  png="$OUT/${rel%.svg}.png"
  mkdir -p "$(dirname "$png")"
  rsvg-convert -f png -o "$png" "$svg"
  if ! is_rgba "$png"; then
    [ -n "$IM" ] || { echo "build.sh: ImageMagick is needed to write $rel as RGBA" >&2; exit 1; }
    "$IM" "$png" -strip -define png:exclude-chunks=date,time -define png:color-type=6 "PNG32:$png"
  fi
  count=$((count + 1))
done < <(find "$WORK/svg" -name '*.svg' | LC_ALL=C sort)
echo "build.sh: $count pictures"

bash "$HERE/sounds.sh" "$WORK/sound" "$OUT/SOUNDS"
echo "build.sh: $(ls "$OUT/SOUNDS"/*.mp3 | wc -l) sounds"

# The application icon: one SVG (installed as the scalable icon) and the sizes desktops ask for.
ICONS="$ROOT/assets/icons"
mkdir -p "$ICONS"
python3 "$HERE/app_icon.py" "$ICONS/quorvel.svg"
for size in 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -f png -o "$ICONS/quorvel-$size.png" "$ICONS/quorvel.svg"
done
echo "build.sh: the application icon at 48, 64, 128, 256 and scalable"

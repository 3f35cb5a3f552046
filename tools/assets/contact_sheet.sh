#!/usr/bin/env bash
# Renders every picture in assets/GRAPHICS/, labelled with its path, onto
# build/contact_sheet.png (checkerboard backdrop so white art shows).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
mkdir -p "$ROOT/build"
python3 "$HERE/contact_sheet.py" "$ROOT/assets/GRAPHICS" "$ROOT/build/contact_sheet.svg"
rsvg-convert -f png -o "$ROOT/build/contact_sheet.png" "$ROOT/build/contact_sheet.svg"
echo "contact sheet: build/contact_sheet.png"

#!/usr/bin/env bash
# Makes the page's home-screen icons (web/icon-192.png, web/icon-512.png) from the first
# helicopter over a dusk sky; the results are committed. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 512x512 gradient:'#1d2b53-#e0774a' "$tmp/sky.png"
convert assets/GRAPHICS/HELICOPTER/heli_body_1.png -filter Lanczos -resize 400x "$tmp/heli.png"
# Kept inside the middle 80% so a maskable crop never cuts the helicopter.
convert "$tmp/sky.png" "$tmp/heli.png" -gravity center -geometry +0+10 -composite -strip web/icon-512.png
convert web/icon-512.png -filter Lanczos -resize 192x192 -strip web/icon-192.png

#!/usr/bin/env bash
# Makes the page's home-screen icons and its store screenshot from the game's own pictures; the
# results are committed. Needs ImageMagick, and the desktop build for the screenshot.
#   web/icon-192.png, web/icon-512.png                   "any": the first helicopter over a dusk sky
#   web/icon-maskable-192.png, web/icon-maskable-512.png the same with the helicopter inside the
#                                                        middle circle (radius 40 %) that every
#                                                        launcher's mask keeps
#   web/screenshot-1280x720.png                          the main menu as the desktop draws it
#   tools/web/icons.sh [DESKTOP_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 512x512 gradient:'#1d2b53-#e0774a' "$tmp/sky.png"
convert assets/GRAPHICS/HELICOPTER/heli_body_1.png -filter Lanczos -resize 400x "$tmp/heli.png"
convert "$tmp/sky.png" "$tmp/heli.png" -gravity center -geometry +0+10 -composite -strip web/icon-512.png
convert web/icon-512.png -filter Lanczos -resize 192x192 -strip web/icon-192.png
# 340 px wide (about 2:1), centred: its corners are 191 px from the middle, inside the 204.8 px circle.
convert assets/GRAPHICS/HELICOPTER/heli_body_1.png -trim +repage -filter Lanczos -resize 340x "$tmp/heli-small.png"
convert "$tmp/sky.png" "$tmp/heli-small.png" -gravity center -composite -strip -depth 8 web/icon-maskable-512.png
convert web/icon-maskable-512.png -filter Lanczos -resize 192x192 -strip -depth 8 web/icon-maskable-192.png
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/web_menu_reference" "$tmp/menu.png" "$tmp/menu.json" 1280 720
convert "$tmp/menu.png" -strip -colors 256 PNG8:web/screenshot-1280x720.png

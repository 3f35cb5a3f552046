#!/usr/bin/env bash
# Puts the browser build together in OUT_DIR: the page, the module, the data package (the game's
# assets and the DejaVu font), the list of files with their checksums, the offline worker, the
# manifest and the icons.
#
#   tools/web/page.sh CMAKE_BUILD_DIR OUT_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: page.sh CMAKE_BUILD_DIR OUT_DIR}
out=${2:?usage: page.sh CMAKE_BUILD_DIR OUT_DIR}
fonts=/usr/share/fonts/truetype/dejavu
mkdir -p "$out"
stage=$build/page-stage
rm -rf "$stage"
mkdir -p "$stage/fonts"
# The desktop build's preferred cut (fontconfig's semi-condensed DejaVu Sans, fonts-dejavu-extra).
for f in DejaVuSansCondensed.ttf DejaVuSansCondensed-Bold.ttf; do
  [ -f "$fonts/$f" ] || { echo "page.sh: $fonts/$f is missing (apt-get install fonts-dejavu-extra)" >&2; exit 1; }
  cp "$fonts/$f" "$stage/fonts/"
done
cp /usr/share/doc/fonts-dejavu-core/copyright "$out/DejaVu-LICENSE.txt" 2>/dev/null ||
  cp /usr/share/doc/fonts-dejavu-extra/copyright "$out/DejaVu-LICENSE.txt"

python3 /usr/share/emscripten/tools/file_packager.py "$out/quorvel.data" --no-node \
  --preload "assets@/assets" "$stage/fonts@/fonts" --js-output="$out/quorvel.data.js" 2>&1 | grep -v "FORCE_FILESYSTEM" || true
cp "$build/quorvel.js" "$build/quorvel.wasm" "$out/"
cp web/index.html web/manifest.webmanifest web/icon-192.png web/icon-512.png web/icon-maskable-192.png \
  web/icon-maskable-512.png web/screenshot-1280x720.png "$out/"

python3 - "$out" <<'PY'
import hashlib, json, os, sys
out = sys.argv[1]
files = {}
for name in ["quorvel.js", "quorvel.wasm", "quorvel.data", "quorvel.data.js", "index.html"]:
    data = open(os.path.join(out, name), "rb").read()
    files[name] = {"size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
with open(os.path.join(out, "files.json"), "w") as f:
    json.dump(files, f, indent=1, sort_keys=True)
version = hashlib.sha256(json.dumps(files, sort_keys=True).encode()).hexdigest()[:16]
sw = open("web/sw.js").read().replace("@VERSION@", version)
open(os.path.join(out, "sw.js"), "w").write(sw)
PY
echo "page: $out ($(du -sh "$out" | cut -f1))"

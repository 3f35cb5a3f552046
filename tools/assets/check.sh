#!/usr/bin/env bash
# Verifies assets/GRAPHICS/: pictures decode as RGBA, sounds decode, loops are seamless.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
for tool in python3 sox lame; do
  command -v "$tool" >/dev/null || { echo "check.sh: $tool is missing" >&2; exit 1; }
done
python3 "$HERE/check_assets.py" "$ROOT/assets/GRAPHICS" "$ROOT/build/assets_check"

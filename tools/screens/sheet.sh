#!/usr/bin/env bash
# Before/after device screenshots of the interface at six screen shapes, laid out on one contact
# sheet: for each shape a row of the revision BEFORE and a row of this tree, seven views each (the
# views are listed in screens.cpp).
#
#   tools/screens/sheet.sh [BEFORE_REV] [OUT_PNG]
#
# BEFORE_REV defaults to 972065a, the interface before the play band and font fixes; OUT_PNG to
# build/screenshots/sheet.png. SIZES lists the shapes ("1280x720 2560x1080 ..."), THUMB sets the
# width of each shot on the sheet (300), COLOURS a palette size for a smaller file. Needs ImageMagick. The shots themselves stay under
# build/screenshots/{before,after}/<shape>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
before=${1:-972065a}
out=${2:-$root/build/screenshots/sheet.png}
work=$root/build/screenshots
read -r -a sizes <<<"${SIZES:-1280x720 1920x1080 800x600 1280x800 2048x1536 2340x1080}"
jobs=${JOBS:-2}
thumb=${THUMB:-300}
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
mkdir -p "$work"

# This tree.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice -n 5 cmake --build "$root/build" -j"$jobs" --target quorvel_screens

# The earlier revision, built on its own with this tree's screenshot program added.
src=$work/before-src
rm -rf "$src"
mkdir -p "$src"
git -C "$root" archive "$before" | tar -x -C "$src"
mkdir -p "$src/tools/screens"
cp "$root/tools/screens/screens.cpp" "$src/tools/screens/"
if ! grep -q quorvel_screens "$src/CMakeLists.txt"; then
    cat >>"$src/CMakeLists.txt" <<'CMAKE'
add_executable(quorvel_screens EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/screens/screens.cpp)
target_link_libraries(quorvel_screens PRIVATE quorvel_game)
CMAKE
fi
cmake -S "$src" -B "$work/before-build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF \
    -DQUORVEL_BENCH=OFF >/dev/null
nice -n 5 cmake --build "$work/before-build" -j"$jobs" --target quorvel_screens

shots() {  # program, revision name
    for size in "${sizes[@]}"; do
        mkdir -p "$work/$2/$size"
        "$1" "$size" "$work/$2/$size"
    done
}
shots "$work/before-build/quorvel_screens" before
shots "$root/build/quorvel_screens" after

# One row per shape and revision; each shot scaled to the same width, labelled.
rows=()
for size in "${sizes[@]}"; do
    for rev in before after; do
        row=$work/row-$size-$rev.png
        montage -label '%t' -font DejaVu-Sans -pointsize 12 -geometry "${thumb}x+4+2" -tile x1 \
            -background '#24202a' -fill '#e8e4ee' "$work/$rev/$size"/*.png "$row"
        convert "$row" -gravity west -background '#24202a' -fill '#e8e4ee' -font DejaVu-Sans-Bold \
            -pointsize 16 -splice 150x0 -annotate +8+0 "$size\n$rev" "$row"
        rows+=("$row")
    done
done
convert -background '#24202a' "${rows[@]}" -append +repage -depth 8 ${COLOURS:+-colors "$COLOURS"} "$out"
echo "$out"

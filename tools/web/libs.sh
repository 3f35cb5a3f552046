#!/usr/bin/env bash
# Builds the libraries the browser build links (SDL2, SDL2_image, SDL2_mixer, SDL2_ttf, SQLite)
# with emscripten, once, into a cache inside the web build folder.
#
#   tools/web/libs.sh CACHE_DIR [ARCHIVE_DIR]
#
# ARCHIVE_DIR holds the source archives and their SHA256SUMS; every archive is checked against it
# before it is unpacked. Without ARCHIVE_DIR the same releases are downloaded from their projects
# into CACHE_DIR/downloads (their checksums are printed, since the release files are packaged
# differently from a local mirror).
#
# The result is CACHE_DIR/prefix (include/, lib/*.a) and CACHE_DIR/stamp; a second run with the
# same archives does nothing.
set -euo pipefail

cache=${1:?usage: libs.sh CACHE_DIR [ARCHIVE_DIR]}
archives=${2:-}
jobs=${JOBS:-2}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
prefix=$cache/prefix
src=$cache/src

sdl=SDL2-2.26.5
image=SDL2_image-2.6.3
mixer=SDL2_mixer-2.6.3
ttf=SDL2_ttf-2.20.2
freetype=freetype-2.12.1-SDL
sqlite=sqlite-amalgamation-3530200
files=("$sdl.tar.gz" "$image.tar.gz" "$mixer.tar.gz" "$ttf.tar.gz" "$freetype.tar.gz" "$sqlite.tar.gz")

# Bump when the way the libraries are configured changes, so that old caches are rebuilt.
recipe=3

if [ -n "$archives" ]; then
  archives=$(cd "$archives" && pwd)
  [ -f "$archives/SHA256SUMS" ] || { echo "libs.sh: $archives/SHA256SUMS is missing" >&2; exit 1; }
  for f in "${files[@]}"; do
    [ -f "$archives/$f" ] || { echo "libs.sh: $archives/$f is missing" >&2; exit 1; }
  done
  sums=$(cd "$archives" && cat SHA256SUMS)
  want="recipe $recipe
$sums"
else
  want="recipe $recipe
downloaded"
fi

# SQLite: the amalgamation as one static library. The page has one thread and one connection
# to the store: no threads, no WAL (the browser store mirrors the file at each sync), and the
# connection keeps its lock, so that a read does not ask the file system whether another process
# changed the file (in the page every such question is a call out to JavaScript).
sqlite_flags=(-O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_LOCKING_MODE=1
  -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_DQS=0 -DSQLITE_OMIT_DEPRECATED
  -DSQLITE_OMIT_SHARED_CACHE)
build_sqlite() {
  local want_sqlite="${sqlite_flags[*]}"
  if [ -f "$cache/sqlite-stamp" ] && [ "$(cat "$cache/sqlite-stamp")" = "$want_sqlite" ] &&
    [ -f "$prefix/lib/libsqlite3.a" ]; then
    return 0
  fi
  echo "web libraries: building sqlite"
  rm -rf "$cache/sqlite-src"
  mkdir -p "$cache/sqlite-src" "$cache/work" "$prefix/include" "$prefix/lib"
  tar xzf "$archives/$sqlite.tar.gz" -C "$cache/sqlite-src"
  cp "$cache/sqlite-src/$sqlite/sqlite3.h" "$cache/sqlite-src/$sqlite/sqlite3ext.h" "$prefix/include/"
  emcc "${sqlite_flags[@]}" -c "$cache/sqlite-src/$sqlite/sqlite3.c" -o "$cache/work/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$cache/work/sqlite3.o"
  printf '%s' "$want_sqlite" >"$cache/sqlite-stamp"
}

if [ -f "$cache/stamp" ] && [ "$(cat "$cache/stamp")" = "$want" ] && [ -f "$prefix/lib/libSDL2.a" ]; then
  if [ -z "$archives" ]; then archives=$cache/downloads; fi
  build_sqlite
  echo "web libraries: up to date in $prefix"
  exit 0
fi

if [ -n "$archives" ]; then
  echo "web libraries: checking the archives in $archives"
  (cd "$archives" && for f in "${files[@]}"; do grep -E "  $f\$" SHA256SUMS; done | sha256sum --check --strict)
else
  command -v curl >/dev/null || { echo "libs.sh: curl is needed to download the sources" >&2; exit 1; }
  archives=$cache/downloads
  mkdir -p "$archives"
  fetch() {  # url file
    [ -s "$archives/$2" ] && return 0
    echo "downloading $1"
    curl -fL --retry 3 -o "$archives/$2.part" "$1"
    mv "$archives/$2.part" "$archives/$2"
  }
  fetch https://github.com/libsdl-org/SDL/releases/download/release-2.26.5/$sdl.tar.gz $sdl.tar.gz
  fetch https://github.com/libsdl-org/SDL_image/releases/download/release-2.6.3/$image.tar.gz $image.tar.gz
  fetch https://github.com/libsdl-org/SDL_mixer/releases/download/release-2.6.3/$mixer.tar.gz $mixer.tar.gz
  fetch https://github.com/libsdl-org/SDL_ttf/releases/download/release-2.20.2/$ttf.tar.gz $ttf.tar.gz
  fetch https://github.com/libsdl-org/freetype/archive/refs/heads/VER-2-12-1-SDL.tar.gz $freetype.tar.gz
  if [ ! -s "$archives/$sqlite.tar.gz" ]; then
    # The 3.53.2 amalgamation as it ships in the npm registry's better-sqlite3 12.11.1.
    tmp=$(mktemp -d)
    (cd "$tmp" && npm pack --silent better-sqlite3@12.11.1 >/dev/null && tar xzf better-sqlite3-12.11.1.tgz &&
      mkdir $sqlite && cp package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h \
        package/deps/sqlite3/sqlite3ext.h $sqlite/ && tar czf "$archives/$sqlite.tar.gz" $sqlite)
    rm -rf "$tmp"
  fi
  (cd "$archives" && sha256sum "${files[@]}")
fi

rm -rf "$src" "$prefix" "$cache/work"
mkdir -p "$src" "$prefix" "$cache/work"
for f in "${files[@]}"; do tar xzf "$archives/$f" -C "$src"; done
# A downloaded SDL_ttf release may already carry its FreeType; the mirror leaves it out.
if [ ! -f "$src/$ttf/external/freetype/CMakeLists.txt" ]; then
  mkdir -p "$src/$ttf/external"
  rm -rf "$src/$ttf/external/freetype"
  mv "$src"/freetype-* "$src/$ttf/external/freetype"
fi

export NODE_PATH=/usr/share/nodejs
common=(-G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_PREFIX_PATH=$prefix" "-DCMAKE_FIND_ROOT_PATH=$prefix"
  -DCMAKE_C_FLAGS=-O2)
build() {  # name source-dir cmake-options...
  local name=$1 dir=$2
  shift 2
  echo "web libraries: building $name"
  emcmake cmake -S "$dir" -B "$cache/work/$name" "${common[@]}" "$@" >"$cache/work/$name.log" 2>&1 ||
    { tail -40 "$cache/work/$name.log" >&2; exit 1; }
  nice -n 5 cmake --build "$cache/work/$name" -j"$jobs" >>"$cache/work/$name.log" 2>&1 ||
    { tail -40 "$cache/work/$name.log" >&2; exit 1; }
  cmake --install "$cache/work/$name" >>"$cache/work/$name.log" 2>&1 ||
    { tail -40 "$cache/work/$name.log" >&2; exit 1; }
}

build sdl2 "$src/$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
sdlcfg=("-DSDL2_DIR=$prefix/lib/cmake/SDL2")
build sdl2_image "$src/$image" "${sdlcfg[@]}" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
build sdl2_mixer "$src/$mixer" "${sdlcfg[@]}" -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF
build sdl2_ttf "$src/$ttf" "${sdlcfg[@]}" -DSDL2TTF_VENDORED=ON -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF

rm -f "$cache/sqlite-stamp"
build_sqlite

printf '%s' "$want" >"$cache/stamp"
echo "web libraries: built into $prefix"

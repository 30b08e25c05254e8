#!/usr/bin/env bash
# Builds the game's libraries for wasm32 from Debian's source packages (static,
# pthreads, only the features the game uses, no tests or samples of the libraries
# themselves) into the cache folder (scripts/cache.sh), outside the clone:
#   $TALLOW_CACHE/web-src/<package>-<version>/  Debian's sources, fetched once
#   $TALLOW_CACHE/web-sysroot/<key>/            the libraries; <key> is a hash of what
#       built them (these scripts, the source versions, emscripten's version)
# and points build/web-sysroot at the sysroot. Inside it each library is stamped with its
# source version and the options below; a matching stamp skips it, so a new clone on the
# same machine builds nothing and downloads nothing.
#   bash web/sysroot.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
jobs=${1:-2}
. "$ROOT/scripts/cache.sh"
SRC=$TALLOW_CACHE/web-src
WORK=$ROOT/build/web-libs
mkdir -p "$SRC" "$WORK"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# One build of the cache at a time (two clones on one machine wait for each other).
exec 9> "$TALLOW_CACHE/web.lock"
flock 9

# Every object shares one memory with the settings writer and service threads. No -O
# here: the Release build type's -O3 comes after it and wins for every object anyway,
# while in CMAKE_C_FLAGS it made each of SDL2's ~330 configure checks run binaryen's
# optimiser at link (configure 349 -> 284 s, the same SDL_config.h).
FLAGS="-pthread"
TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

say() { echo "sysroot: $*" >&2; }
# fetch, ensure_deb_src: Debian's source packages (adds a deb-src entry if apt has none).
. "$ROOT/web/debsrc.sh"

# build <name> <source dir> <cmake options...>: configure, build, install into the
# sysroot, stamp. The stamp holds the folder name (= version) and the options.
build() {
  local name=$1 src=$2
  shift 2
  local stamp="$SYSROOT/stamps/$name"
  local want
  want="$(basename "$src") $FLAGS $*"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then return; fi
  say "building $name from $(basename "$src")"
  local t0=$SECONDS
  rm -rf "$WORK/$name"
  emcmake cmake -S "$src" -B "$WORK/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
    -DCMAKE_INSTALL_PREFIX="$SYSROOT" -DCMAKE_PREFIX_PATH="$SYSROOT" -DCMAKE_FIND_ROOT_PATH="$SYSROOT" \
    -DBUILD_SHARED_LIBS=OFF "$@" > "$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
  cmake --build "$WORK/$name" -j"$jobs" >> "$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
  cmake --install "$WORK/$name" >> "$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
  echo "$want" > "$stamp"
  say "$name done in $((SECONDS - t0)) s"
}

sdl=$(fetch libsdl2 "$SRC")
box2d=$(fetch box2d "$SRC")
freetype=$(fetch freetype "$SRC")
ttf=$(fetch libsdl2-ttf "$SRC")
mixer=$(fetch libsdl2-mixer "$SRC")
image=$(fetch libsdl2-image "$SRC")

gtest_version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
key=$({
  cat web/sysroot.sh web/debsrc.sh web/box2d/*
  emcc --version 2>/dev/null | head -1
  basename -a "$sdl" "$box2d" "$freetype" "$ttf" "$mixer" "$image"
  echo "googletest $gtest_version"
} | sha256sum | cut -c1-16)
SYSROOT=$TALLOW_CACHE/web-sysroot/$key
mkdir -p "$SYSROOT/stamps"
touch "$SYSROOT"
# Sysroots no build has used for a month go.
find "$TALLOW_CACHE/web-sysroot" -mindepth 1 -maxdepth 1 -type d -mtime +30 -exec rm -rf {} +
mkdir -p build
[ -L build/web-sysroot ] || rm -rf build/web-sysroot  # a sysroot from before the cache
ln -sfn "$SYSROOT" build/web-sysroot
# Box2D's user data is 64 bits wide on every platform (see web/box2d/b2_user_settings.h).
# Built against a copy inside the sysroot (the key hashes it), so its options and stamp
# name no clone and the next clone reuses the library.
BOX2D_SETTINGS=$SYSROOT/box2d-settings
mkdir -p "$BOX2D_SETTINGS"
cp -p web/box2d/* "$BOX2D_SETTINGS/"

# SDL: video, events, audio, timers, threads; nothing the game never calls.
build sdl2 "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
  -DSDL_PTHREADS=ON -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_LOCALE=OFF -DSDL_MISC=ON -DSDL_FILE=ON -DSDL_LOADSO=OFF -DSDL_CPUINFO=ON

build box2d "$box2d" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF \
  -DBOX2D_USER_SETTINGS=ON -DCMAKE_C_FLAGS="$FLAGS -I$BOX2D_SETTINGS" -DCMAKE_CXX_FLAGS="$FLAGS -I$BOX2D_SETTINGS"

build freetype "$freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

build sdl2_ttf "$ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_INSTALL=ON

# Clips are raw samples: WAVE only.
build sdl2_mixer "$mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_INSTALL=ON \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_OGG=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON

# PNG through stb_image to load and miniz to save; no other formats.
build sdl2_image "$image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2IMAGE_INSTALL=ON -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF \
  -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF \
  -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF

# nlohmann/json is header-only: Debian's own headers, in a folder of their own.
json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null || true)
[ -n "$json_version" ] || { echo "sysroot: nlohmann-json3-dev is missing (bash scripts/install-deps.sh)" >&2; exit 1; }
if [ "$(cat "$SYSROOT/stamps/json" 2>/dev/null)" != "$json_version" ]; then
  rm -rf "$SYSROOT/include/json"
  mkdir -p "$SYSROOT/include/json"
  cp -r /usr/include/nlohmann "$SYSROOT/include/json/"
  echo "$json_version" > "$SYSROOT/stamps/json"
fi

# GoogleTest for the engine tests under node: Debian ships its source.
if [ -d /usr/src/googletest ]; then
  build gtest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
fi
say "ready in $SYSROOT"

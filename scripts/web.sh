#!/usr/bin/env bash
# Builds Tallowmoor for the web into build/web/ and serves it on http://127.0.0.1:8080.
#
#   bash scripts/web.sh            install what is missing, build, serve
#   bash scripts/web.sh --no-serve only build
#   bash scripts/web.sh --test     build, then run the browser test and the wasm engine tests
#   ... --games-service URL        write that games service into the site (site.js)
#
# The libraries (SDL2, SDL2_ttf, SDL2_mixer, SDL2_image, FreeType, Box2D, GoogleTest)
# are built once from Debian's source packages into build/web-sysroot/, each stamped
# with its version and build options, so a rerun only rebuilds the game.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

serve=1
test=0
games_service=
serve_args=()
port=${TALLOW_WEB_PORT:-8080}
want_service=0
for arg in "$@"; do
  if [ $want_service = 1 ]; then games_service=$arg; want_service=0; continue; fi
  case "$arg" in
    --no-serve) serve=0 ;;
    --test) test=1; serve=0 ;;
    --games-service) want_service=1 ;;
    --games-service=*) games_service=${arg#--games-service=} ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option '$arg' (try --no-serve, --test, --games-service URL or --help)" >&2; exit 2 ;;
  esac
done

[ $want_service = 1 ] && { echo "web.sh: --games-service needs a URL" >&2; exit 2; }
# Written into the site's site.js: only an address the game itself takes (no
# quotes, spaces or newlines can reach the file).
service_re='^https?://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?(/[A-Za-z0-9/_.-]*)?$'
if [ -n "$games_service" ] && ! [[ $games_service =~ $service_re ]]; then
  printf 'web.sh: --games-service expects an http:// or https:// address of a plain host, got %q\n' "$games_service" >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

bash scripts/install-deps.sh --web
# Debian's emcc needs its node modules from Debian's folder, whatever node is first in PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
. scripts/cache.sh

# --- the libraries --------------------------------------------------------------
# How the libraries' sources come from Debian (against a throwaway apt, offline).
t0=$SECONDS
[ $test = 1 ] && bash tests/web/debsrc_test.sh
bash web/sysroot.sh "$jobs"
took="libraries $((SECONDS - t0)) s"
SYSROOT=$ROOT/build/web-sysroot

# --- the game ---------------------------------------------------------------------
# The icons are painted by a desktop helper with the game's own art: built in the
# desktop Release folder (the test command has it already).
[ -f build/release/CMakeCache.txt ] || cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release > /dev/null
t0=$SECONDS
cmake --build build/release -j"$jobs" --target tallow_icons

# The game's wasm objects go through the compiler cache like the desktop builds (when
# ccache is there: it comes with the test packages). ccache cannot tell em++'s version
# from the wrapper script, so the check names emscripten's and its clang's versions;
# the flags and every header (emscripten's own included) are hashed as for any compiler.
web_launcher=()
if use_ccache; then
  # `emcc -v` names the clang it drives; a plain `clang` need not be on the PATH
  # (Debian's emscripten depends on clang-14 only).
  CCACHE_COMPILERCHECK="string:$(emcc --version | head -1) / $(emcc -v 2>&1 | grep -m1 'clang version' || true)"
  export CCACHE_COMPILERCHECK
  web_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DTALLOW_TESTS=$([ $test = 1 ] && echo ON || echo OFF) \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake "${web_launcher[@]}" \
  -DTALLOW_WEB_SYSROOT="$SYSROOT" -DTALLOW_WEB_OUT="$ROOT/build/web" -DTALLOW_GAMES_SERVICE="$games_service" \
  -DTALLOW_ICON_TOOL="$ROOT/build/release/web/tallow_icons" > /dev/null
cmake --build build/web-cmake -j"$jobs" --target tallowmoor_web
took+=", game $((SECONDS - t0)) s"
if [ $test = 1 ]; then
  t0=$SECONDS
  cmake --build build/web-cmake -j"$jobs" --target web_engine_tests
  took+=", wasm engine tests built $((SECONDS - t0)) s"
fi

echo "web.sh: built build/web/ ($(du -sh build/web | cut -f1)):"
for f in build/web/tallowmoor.wasm build/web/tallowmoor.js build/web/tallowmoor.data; do
  printf '  %-28s %9d bytes, %9d gzipped\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(gzip -9c "$f" | wc -c)"
done

if [ $test = 1 ]; then
  echo "== wasm32 engine tests under node"
  t0=$SECONDS
  ctest --test-dir build/web-cmake --output-on-failure -j"$jobs" --timeout 600
  took+=", run $((SECONDS - t0)) s"
  echo "== browser test"
  t0=$SECONDS
  bash tests/web/run.sh
  took+=", browser test $((SECONDS - t0)) s"
fi
echo "web.sh: $took"

if [ $serve = 1 ]; then
  echo "web.sh: serving build/web/ on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec node web/serve.js build/web "$port"
fi

#!/usr/bin/env bash
# Installs what is missing, builds a Release and a sanitizer (Debug) build, and runs
# every test in both (soak, crash safety, fuzz replays and the leaderboard server run
# as ctest entries); then the ThreadSanitizer and web checks below.
# Every phase runs even when an earlier one failed; a table at the end lists each
# phase with its result and minutes, and the command fails if any phase did.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

names=() results=() minutes=()
# phase <name> <command...>: runs one phase and records how it went.
phase() {
  local name=$1 t0=$SECONDS rc
  shift
  echo "== $name"
  ( set -e; "$@" )
  rc=$?
  names+=("$name")
  results+=("$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")
  minutes+=("$(awk -v s=$((SECONDS - t0)) 'BEGIN { printf "%.1f", s / 60 }')")
  [ $rc = 0 ] || echo "== $name FAILED (exit $rc); going on with the other phases" >&2
}

# Work that outlives the clone (scripts/cache.sh): the compiler cache and the wasm
# libraries. CCACHE_BASEDIR and NOHASHDIR let a clone elsewhere hit what this one built.
. scripts/cache.sh
launcher=()
use_ccache() {
  command -v ccache > /dev/null || return 0
  export CCACHE_DIR=${CCACHE_DIR:-$TALLOW_CACHE/ccache} CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  echo "test.sh: compiler cache in $CCACHE_DIR, wasm libraries in $TALLOW_CACHE/web-sysroot"
}

build() {  # build <type> <dir>
  cmake -S . -B "$2" -DCMAKE_BUILD_TYPE="$1" -DTALLOW_TESTS=ON "${launcher[@]}" > /dev/null
  cmake --build "$2" -j"$jobs"
}
tests() {  # tests <dir>
  ctest --test-dir "$1" --output-on-failure -j"$jobs" --timeout 900
}
# Several worlds on several threads must share nothing: the threaded-worlds test
# (and the program it compares with) under ThreadSanitizer, built alone so it
# adds only a couple of minutes.
tsan() {
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOW_TSAN=ON -DTALLOW_TESTS=ON "${launcher[@]}" \
    > /dev/null
  cmake --build build/tsan -j"$jobs" --target test_threads tallowmoor
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/test_threads
}

phase "install" bash scripts/install-deps.sh --test --web
use_ccache
phase "Release build" build Release build/release
phase "Release tests" tests build/release
phase "Debug build (ASan+UBSan)" build Debug build/debug
phase "Debug tests (ASan+UBSan)" tests build/debug
phase "ThreadSanitizer threaded worlds" tsan
# The web build: wasm32 engine tests under node, then the game in headless Chromium as a phone.
phase "web build and browser test" bash scripts/web.sh --test

failed=0
echo
echo "== phases ($jobs jobs)"
printf '  %-34s %-12s %7s\n' phase result minutes
for i in "${!names[@]}"; do
  printf '  %-34s %-12s %7s\n' "${names[$i]}" "${results[$i]}" "${minutes[$i]}"
  [ "${results[$i]}" = ok ] || failed=$((failed + 1))
done
printf '  %-34s %-12s %7s\n' total "$([ $failed = 0 ] && echo ok || echo "$failed failed")" \
  "$(awk -v s=$SECONDS 'BEGIN { printf "%.1f", s / 60 }')"
[ $failed = 0 ]

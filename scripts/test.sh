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
  record "$name" $rc $t0
}
record() {  # record <name> <exit status> <start in $SECONDS>
  local name=$1 rc=$2 t0=$3
  names+=("$name")
  results+=("$([ $rc = 0 ] && echo ok || echo "FAILED ($rc)")")
  minutes+=("$(awk -v s=$((SECONDS - t0)) 'BEGIN { printf "%.1f", s / 60 }')")
  [ $rc = 0 ] || echo "== $name FAILED (exit $rc); going on with the other phases" >&2
}

# Work that outlives the clone (scripts/cache.sh): the compiler cache and the wasm libraries.
. scripts/cache.sh
launcher=()
ccache_on() {
  use_ccache || return 0
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  echo "test.sh: compiler cache in $CCACHE_DIR, wasm libraries in $TALLOW_CACHE/web-sysroot"
  ccache_before=$(ccache_counts)
}
# ccache_counts: "<hits> <misses>" so far, to tell how warm this run's cache was.
ccache_counts() {
  ccache --print-stats 2> /dev/null |
    awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { h += $2 } $1 == "cache_miss" { m += $2 } END { print h + 0, m + 0 }'
}

# The sanitizer build carries line tables only (-g1): its reports still name file and
# line, and it compiles about a fifth faster than with full debug information.
debug_info=(-DCMAKE_CXX_FLAGS_DEBUG=-g1)
build() {  # build <type> <dir>
  local extra=()
  [ "$1" != Debug ] || extra=("${debug_info[@]}")
  cmake -S . -B "$2" -DCMAKE_BUILD_TYPE="$1" -DTALLOW_TESTS=ON "${launcher[@]}" "${extra[@]}" > /dev/null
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
ccache_on
# The wasm libraries (web/sysroot.sh; nothing to do once cached) build beside the desktop
# phases at the lowest priority: their configure steps run one check after another, and
# the desktop phases leave a core idle at links and in tests that wait. Nice 19 keeps the
# desktop phases' timing as if it were not there; the web phase waits for it.
mkdir -p build
(
  t0=$SECONDS rc=0
  nice -n 19 bash web/sysroot.sh "$jobs" || rc=$?
  echo "wasm libraries: $((SECONDS - t0)) s beside the desktop phases"
  exit $rc
) > build/web-sysroot.log 2>&1 &
sysroot_pid=$!
phase "Release build" build Release build/release
phase "Release tests" tests build/release
phase "Debug build (ASan+UBSan)" build Debug build/debug
phase "Debug tests (ASan+UBSan)" tests build/debug
phase "ThreadSanitizer threaded worlds" tsan
echo "== wasm libraries (waiting for the build beside the desktop phases)"
t0=$SECONDS rc=0
wait "$sysroot_pid" || rc=$?
sed 's/^/  /' build/web-sysroot.log
echo "wasm libraries: $((SECONDS - t0)) s waited for"
record "wasm libraries (waited for)" $rc $t0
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
if [ -n "${ccache_before:-}" ]; then
  read -r h0 m0 <<< "$ccache_before"
  read -r h1 m1 <<< "$(ccache_counts)"
  echo "  compiler cache: $((h1 - h0)) hits, $((m1 - m0)) misses (native and wasm builds)"
fi
[ $failed = 0 ]

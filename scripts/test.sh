#!/usr/bin/env bash
# Installs what is missing, builds a Release and a sanitizer (Debug) build, and runs
# every test in both (soak, crash safety, fuzz replays and the leaderboard server run
# as ctest entries); then the ThreadSanitizer and web checks below.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

for type in Release Debug; do
  dir="build/$(echo "$type" | tr 'A-Z' 'a-z')"
  echo "== $type build in $dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DTALLOW_TESTS=ON > /dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $type tests"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900
done

# Several worlds on several threads must share nothing: the threaded-worlds test
# (and the program it compares with) under ThreadSanitizer, built alone so it
# adds only a couple of minutes.
echo "== ThreadSanitizer build of the threaded-worlds test in build/tsan"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOW_TSAN=ON -DTALLOW_TESTS=ON > /dev/null
cmake --build build/tsan -j"$jobs" --target test_threads tallowmoor
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/test_threads

# The web build: wasm32 engine tests under node, then the game in headless Chromium as a phone.
echo "== web build and browser test"
bash scripts/web.sh --test

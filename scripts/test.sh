#!/usr/bin/env bash
# Installs what is missing, builds a Release and a sanitizer (Debug) build, and runs
# every test in both. Extra checks (soak, crash safety) run from tests/ as ctest entries.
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

# The web build: wasm32 engine tests under node, then the game in headless Chromium as a phone.
echo "== web build and browser test"
bash scripts/web.sh --test

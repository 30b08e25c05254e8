#!/usr/bin/env bash
# Installs what is missing, builds the game and launches it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The tests are the test command's (they need packages a player does not).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTALLOW_TESTS=OFF > /dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" --target tallowmoor
exec ./build/release/tallowmoor "$@"

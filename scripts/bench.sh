#!/usr/bin/env bash
# Builds a Release with the benchmarks, runs them (several repetitions, medians)
# and prints one table: each figure, the engine / raw Box2D ratios, and the
# headless simulation speed of an autoplayed duel, against their targets.
#   BENCH_REPETITIONS=9 bash scripts/bench.sh            more repetitions
#   bash scripts/bench.sh --benchmark_filter=PhysicsStep  extra flags go to the benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
reps=${BENCH_REPETITIONS:-5}
dir=build/bench

echo "== Release build with benchmarks in $dir"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTALLOW_BENCH=ON -DTALLOW_TESTS=OFF > /dev/null
cmake --build "$dir" -j"$jobs" --target tallow_bench tallowmoor > "$dir/build.log" 2>&1 || {
  tail -30 "$dir/build.log"
  exit 1
}

echo "== Benchmarks, $reps repetitions each (full output: $dir/bench_output.txt)"
"$dir/bench/tallow_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true "$@" \
  > "$dir/bench_output.txt" 2> "$dir/bench_log.txt"

echo "== Headless simulation speed: --headless --autoplay --frames 36000 --seed 1, three runs"
speeds=()
for run in 1 2 3; do
  json=$("$dir/tallowmoor" --headless --autoplay --frames 36000 --seed 1 --summary - 2>> "$dir/bench_log.txt")
  speeds+=("$(printf '%s' "$json" | grep -o '"sim_speed":[0-9.eE+-]*' | cut -d: -f2)")
done
median=$(printf '%s\n' "${speeds[@]}" | sort -g | sed -n 2p)

echo
sed -n '/^== Medians ==/,$p' "$dir/bench_output.txt"
verdict=$(awk -v s="$median" 'BEGIN { print (s >= 300) ? "ok" : "MISSED" }')
printf '%-48s %13sx   %s\n' "headless simulation speed (sim s / wall s)" \
  "$(awk -v s="$median" 'BEGIN { printf "%.0f", s }')" ">= 300x  $verdict"

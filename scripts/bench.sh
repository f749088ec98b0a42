#!/usr/bin/env bash
# Release build of the benchmarks into build/bench, then one run of every case with the
# repetitions of all cases interleaved in random order (a busy machine then slows all cases
# alike), and a summary from the medians: the whole plug-in's figures, the default patch at
# 32..2048-sample blocks against 512, and each effect type's cost over the default patch.
# Extra arguments go to mbfx_bench (e.g. --benchmark_filter=BM_Plugin).
# Environment: BENCH_REPETITIONS (default 5), BENCH_MIN_TIME seconds per repetition (default
# 0.5), BENCH_CPU pins the run to that core with taskset.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="$root/build/bench"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMBFX_BUILD_TESTS=ON >/dev/null \
  || { echo "bench: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$jobs" --target mbfx_bench \
  || { echo "bench: build failed" >&2; exit 1; }

csv="$build_dir/bench-results.csv"
pin=()
if [ -n "${BENCH_CPU:-}" ] && command -v taskset >/dev/null 2>&1; then
  pin=(taskset -c "$BENCH_CPU")
fi

"${pin[@]}" "$build_dir/bench/mbfx_bench" --benchmark_counters_tabular=true \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_min_time="${BENCH_MIN_TIME:-0.5}" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$csv" --benchmark_out_format=csv "$@"

echo
echo "Summary (medians; ms/s = milliseconds of CPU per second of audio at 48 kHz, stereo)"
awk -f "$root/scripts/bench-summary.awk" "$csv"

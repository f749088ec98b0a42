#!/usr/bin/env bash
# Release build of the benchmarks into build/bench, then runs them. Extra arguments go to
# vo_bench (e.g. --benchmark_filter=BM_FxNode/22).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="$root/build/bench"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVO_BUILD_TESTS=ON >/dev/null \
  || { echo "bench: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$jobs" --target vo_bench \
  || { echo "bench: build failed" >&2; exit 1; }

"$build_dir/bench/vo_bench" --benchmark_counters_tabular=true "$@"

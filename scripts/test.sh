#!/usr/bin/env bash
# Builds the plug-ins and every test with assertions on, then runs all tests through ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="$root/build/test"
jobs="$(nproc 2>/dev/null || echo 2)"

# Release optimisation without NDEBUG, so assert() and the framework's assertion log stay on.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
  -DVO_BUILD_TESTS=ON -DVO_ASSERTIONS=ON >/dev/null \
  || { echo "test: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$jobs" || { echo "test: build failed" >&2; exit 1; }

# The host tests open editors, which need an X display.
run=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
else
  "${run[@]}"
fi

#!/usr/bin/env bash
# What an open editor costs: builds the Release plug-ins and the measuring host
# (tests/editorcost), then, with audio running through the plug-in in real time, measures the
# host process's CPU time with the editor closed and open in the same run, at stored scale 1 and
# 2, for the VST3 and the VST2 plug-in, and prints the open editor's share of one core.
# A measurement for a person to read, not a test: it asserts nothing and ctest never runs it.
#
# usage: scripts/editor-cost.sh [seconds per phase (default 5)] [vst3|vst2|both]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

build_dir="$root/build/cost"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2" -DCMAKE_C_FLAGS_RELEASE="-O2" \
  -DMBFX_BUILD_TESTS=ON -DMBFX_ASSERTIONS=OFF >/dev/null \
  || { echo "editor-cost: CMake configuration failed" >&2; exit 1; }
cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target mbfx_editor_cost \
  || { echo "editor-cost: build failed" >&2; exit 1; }

tool="$build_dir/tests/editorcost/mbfx_editor_cost_artefacts/Release/mbfx_editor_cost"
echo "editor-cost: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" "$tool" "${1:-5}" "${2:-both}"
else
  "$tool" "${1:-5}" "${2:-both}"
fi
